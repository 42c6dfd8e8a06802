/* A command of this test build's own, added to the command set's description
   and nowhere else: a byte no command has, reading a matrix record. */
#define GBI_EXTRA_COMMANDS(X) X(G_MADEUP, 0xD0, GBI_SKIPPED, GBI_MTX_RECORD)
