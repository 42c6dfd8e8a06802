/* The ROM image: header and boot code at cartridge offset 0 (run from SP
   DMEM), the program at offset 0x1000, linked where the boot code copies it
   in RDRAM. */
OUTPUT_ARCH(mips)
ENTRY(_start)

SECTIONS
{
  .header 0xA4000000 : AT(0) { KEEP(*(.header)) }

  .program 0x80000400 : AT(0x1000)
  {
    __program_start = .;
    KEEP(*(.text.start))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.* .sdata .sdata.*)
    . = ALIGN(8);
    __program_end = .;
  }
  __program_size = __program_end - __program_start;

  .bss (NOLOAD) : ALIGN(8)
  {
    __bss_start = .;
    *(.bss .bss.* .sbss .sbss.* COMMON)
    . = ALIGN(8);
    __bss_end = .;
  }

  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes) *(.note*) *(.eh_frame*) *(.mdebug*) }
}
