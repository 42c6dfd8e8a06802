# The cartridge header, the boot code and the program's start.
#
# At power-on the console copies cartridge bytes 0x40-0xFFF into SP DMEM and
# runs them from 0xA4000040, with interrupts off. The boot code copies the
# program from the cartridge (at 0x10001000 on the PI bus) into RDRAM, where
# it is linked, with one PI DMA, waits for the DMA and jumps to it.
        .set noreorder
        .set noat

        .section .header, "ax"
        .word 0x80371240            # PI timing; big-endian image
        .word 0x0000000F            # clock rate
        .word _start                # entry point (informational)
        .word 0x00001444            # release
        .word 0, 0                  # checksums: only pick defaults in the emulator's database
        .word 0, 0
        .ascii "VEXTO TEST ROM      "
        .byte 0, 0, 0, 0, 0, 0, 0
        .ascii "N"                  # cartridge
        .ascii "VX"                 # cartridge id
        .ascii "E"                  # region
        .byte 0                     # version

boot:
        lui     $t0, 0xA460         # PI registers
        la      $t1, __program_start
        lui     $t2, 0x1FFF
        ori     $t2, $t2, 0xFFFF
        and     $t1, $t1, $t2       # RDRAM address of the program
        sw      $t1, 0x00($t0)      # PI_DRAM_ADDR
        lui     $t1, 0x1000
        ori     $t1, $t1, 0x1000
        sw      $t1, 0x04($t0)      # PI_CART_ADDR
        la      $t1, __program_size
        addiu   $t1, $t1, -1
        sw      $t1, 0x0C($t0)      # PI_WR_LEN: cartridge to RDRAM
1:      lw      $t1, 0x10($t0)      # PI_STATUS: DMA or I/O busy
        andi    $t1, $t1, 3
        bnez    $t1, 1b
        nop
        la      $t1, _start
        jr      $t1
        nop

        .section .text.start, "ax"
        .globl _start
_start:
        la      $sp, 0x803FFF00     # top of the smallest RDRAM
        la      $t0, __bss_start
        la      $t1, __bss_end
2:      beq     $t0, $t1, 3f
        nop
        sw      $zero, 0($t0)
        b       2b
        addiu   $t0, $t0, 4
3:      jal     main
        nop
4:      b       4b
        nop
