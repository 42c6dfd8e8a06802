/* The console's registers that the test ROM uses, as uncached addresses. */
#ifndef VEXTO_TEST_ROM_HARDWARE_H
#define VEXTO_TEST_ROM_HARDWARE_H

#include <stdint.h>

#define REGISTER(address) (*(volatile uint32_t*)(address))

#define SP_DMEM ((volatile uint32_t*)0xA4000000)
#define SP_STATUS REGISTER(0xA4040010)
#define SP_CLEAR_HALT 0x01u
#define SP_CLEAR_BROKE 0x04u
#define SP_CLEAR_INTERRUPT 0x08u

#define MI_MODE REGISTER(0xA4300000)
#define MI_INTR REGISTER(0xA4300008)
#define MI_CLEAR_DP_INTERRUPT 0x0800u
#define MI_INTR_VI 0x08u
#define MI_INTR_DP 0x20u

#define VI_BASE 0xA4400000u
#define VI_V_CURRENT REGISTER(0xA4400010)

/* RDRAM address of something the program holds. */
static inline uint32_t physical(const volatile void* pointer) { return (uint32_t)pointer & 0x1FFFFFFFu; }

#endif
