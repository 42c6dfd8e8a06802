#!/usr/bin/env python3
"""Where the fetch loop of each built binary lies: its first and last byte and
the 64-byte lines of code they fall in.

A command without a handler of its own costs little more than the floor loop
when the loop's instructions lie in one 64-byte line and about a fifth more
when they straddle two, so the build aligns the loop and this says whether it
took. The loop is the span from the target of a jump back inside
RunCommands<false>() (the instance without a trace) to the end of that jump,
with one call through the command table in it.

Usage: scripts/fetch-loop-place.py [--check] BINARY...
  --check: fail (status 1) when a binary's loop straddles two lines, is
  longer than one, or is not found.
"""
import re
import subprocess
import sys

LINE = 64
# The instance without a trace; before it was a function of its own, both
# instances were inlined in RunDisplayList, where the one without a trace is
# the loop with a single call through the table.
FUNCTIONS = ("void (anonymous namespace)::RunCommands<false>()", "RunDisplayList(unsigned int)")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(\S*)")


def loop_of(listing):
    """(first byte, byte after the last) of the fetch loop, or None."""
    for function in FUNCTIONS:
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
        loop = loop_of(listing)
        if loop is None:
            print(f"{binary}: no fetch loop in {' or '.join(FUNCTIONS)}")
            failed = True
            continue
        start, end = loop
        first_line, last_line = start // LINE * LINE, (end - 1) // LINE * LINE
        place = "in one line" if first_line == last_line else "straddles two lines"
        print(f"{binary}: fetch loop 0x{start:x}-0x{end - 1:x}, {end - start} bytes, "
              f"line 0x{first_line:x} + {start - first_line}, {place}")
        failed |= first_line != last_line
    return 1 if check and failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
