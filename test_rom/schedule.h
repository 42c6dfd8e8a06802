/* When the test ROM shows which scene: the one place that says it, read by
   the ROM, by the end-to-end test and by test_rom/CMakeLists.txt, which takes
   the numbers from these lines and works out the frames to take screenshots
   of. Keep each a plain #define of a number. */
#ifndef VEXTO_TEST_ROM_SCHEDULE_H
#define VEXTO_TEST_ROM_SCHEDULE_H

/* Each scene shows for SCENE_FRAMES frames, two seconds at the console's 60
   vertical interrupts a second, then the next; after the last comes the
   first again: frame n, counted from 0, shows scene SCENE_AT_FRAME(n). */
#define SCENE_FRAMES 120
#define SCENE_COUNT 5
#define SCENE_AT_FRAME(n) ((n) / SCENE_FRAMES % SCENE_COUNT)

/* The end-to-end test takes two screenshots of each scene, near the start and
   near the end of its time, in the second round, which starts after the width
   changes back from 640. */
#define SCENE_SHOT_ROUND 1

#endif
