/* A command of this test build's own, added to the command set's description
   and nowhere else: a byte no command has, reading a matrix record. The
   plugin built with it (vexto-opengl-made-up) acts on it, keeping the
   address it was given in a field of its state, which the state's export
   copies from its line among the kept values. */
#define GBI_EXTRA_COMMANDS(X) X(G_MADEUP, 0xD0, GBI_HANDLED, GBI_MTX_RECORD)
#define EXTRA_STATE_FIELDS uint32_t MadeUpAddress;
#define EXTRA_KEPT_VALUES(X) X(MadeUpAddress, uint32_t, , MadeUpAddress)
#ifdef __cplusplus
void G_MADEUP_Handler();
#endif
