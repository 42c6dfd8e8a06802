#!/usr/bin/env python3
"""Where the fetch loop of each built binary lies (and the benchmark's floor
loops, where it has them): its first and last byte and the 64-byte lines of
code they fall in.

A command without a handler of its own costs little more than the floor loop
when the loop's instructions lie in one 64-byte line and about a fifth more
when they straddle two, so the build aligns the loop and this says whether it
took. The loop is the span from the target of a jump back inside
RunCommands<false>() (the instance without a trace) to the end of that jump,
with one call through the command table in it.

Usage: scripts/fetch-loop-place.py [--check] BINARY...
  --check: fail (status 1) when a binary's loop straddles two lines, or it
  has no fetch loop.
"""
import re
import subprocess
import sys

LINE = 64
# Each loop by the functions it may be in, the first that the binary has.
# Before the fetch loop's instance without a trace was a function of its
# own, both instances were inlined in RunDisplayList, where the one without
# a trace is the loop with a single call through the table. The floor loops
# are the benchmark's yardstick, which lands where it falls as much.
LOOPS = (
    ("fetch loop", ("void (anonymous namespace)::RunCommands<false>()", "RunDisplayList(unsigned int)")),
    ("floor loop", ("RunFloorLoop(unsigned char const*, unsigned int)",)),
    ("floor loop, pc in memory", ("RunFloorLoopWithPcInMemory(unsigned char const*, unsigned int)",)),
)
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(\S*)")


def loop_in(listing, functions):
    """(first byte, byte after the last) of the loop, or None."""
    for function in functions:
        body = re.search(r"^([0-9a-f]+) <" + re.escape(function) + r">:\n(.*?)(?:\n\n|\Z)", listing, re.M | re.S)
        if body:
            break
    else:
        return None
    entry = int(body.group(1), 16)
    instructions = [(int(m.group(1), 16), m.group(2), m.group(3))
                    for m in map(INSTRUCTION.match, body.group(2).splitlines()) if m]
    # A jump back to another function (a tail call) is no loop.
    for i, (address, mnemonic, operand) in enumerate(instructions[:-1]):
        if not mnemonic.startswith("j") or not re.fullmatch(r"[0-9a-f]+", operand):
            continue
        target = int(operand, 16)
        inside = [instruction for instruction in instructions if target <= instruction[0] <= address]
        calls = sum(1 for _, name, argument in inside if name == "call" and argument.startswith("*"))
        if entry <= target <= address and calls == 1:
            return target, instructions[i + 1][0]
    return None


def main(arguments):
    check = arguments[:1] == ["--check"]
    binaries = arguments[1:] if check else arguments
    if not binaries:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failed = False
    for binary in binaries:
        listing = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", binary],
                                 capture_output=True, text=True, check=True).stdout
        for name, functions in LOOPS:
            loop = loop_in(listing, functions)
            if loop is None:
                if name == "fetch loop":
                    print(f"{binary}: no fetch loop in {' or '.join(functions)}")
                    failed = True
                continue
            start, end = loop
            first_line, last_line = start // LINE * LINE, (end - 1) // LINE * LINE
            place = "in one line" if first_line == last_line else "straddles two lines"
            print(f"{binary}: {name} 0x{start:x}-0x{end - 1:x}, {end - start} bytes, "
                  f"line 0x{first_line:x} + {start - first_line}, {place}")
            failed |= first_line != last_line
    return 1 if check and failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
