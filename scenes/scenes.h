// The library's scenes: small ones that each show one part of the command
// set, and a mixed frame shaped like a real game's for the benchmarks. Every
// frame starts with a fill rectangle over the whole screen and ends with the
// scissor box over it; each scene sets every state it relies on, so the
// scenes run in any order, on one plugin, one after another. Their probes
// come from the scene's own geometry and colours (scenes/reference.h).
#pragma once

#include <string>
#include <vector>

#include "scenes/scene.h"

// Fill rectangles, whole and quarter-pixel corners, clipped by a scissor box;
// at width 320, then 640.
Scene FillScissorScene();
// A viewport smaller than the window: triangles clipped to it, and a fill
// rectangle drawn through it.
Scene ViewportScene();
// Projection and model-view matrices, loaded, multiplied, pushed and popped.
Scene MatrixStackScene();
// A vertex-coloured mesh and a far triangle over it: frame 1 with the depth
// test (the near mesh hides the far triangle), frame 2 without.
Scene UnlitDepthScene();
// A lit mesh (flat facets and a smoothly shaded strip) under an ambient and
// two directional lights, turned by the model-view matrix.
Scene LitMeshScene();
// Nested lists: calls into segments two levels deep, vertices through a
// segment, and a branch that ends the task.
Scene NestedListsScene();
// A frame shaped like a real game's: a few thousand commands, some hundreds
// of triangles in runs of up to 31 (32 would raise the modal "Triangle limit
// hit!" box), lit and unlit, a perspective camera, matrices pushed and
// popped per object, lists and vertices through segments, fill rectangles
// for a sky and a scissored HUD, and the skipped commands a game sends. Each
// further frame moves the camera.
Scene MixedFrameScene(unsigned frames = 1);

// Frames built as a game of the microcode's era builds them: the geometry mode
// set once at the start with lighting on, the lights loaded, the depth image
// and then the colour image cleared with fill rectangles while lighting stays
// on, viewport and scissor set, then lit and vertex-coloured objects, each
// with its own matrix load and list and the texture, sync and combiner
// commands a game sends between them, and a HUD of fill rectangles. The lists
// are rebuilt every frame, at two addresses in turn, and the objects turn.
Scene GameFrameScene(unsigned frames = 3);

// Every scene above (the mixed frame with one frame), small ones first.
std::vector<Scene> LibraryScenes();
// The names of LibraryScenes(), in the same order.
std::vector<std::string> LibrarySceneNames();
// The library scene of that name; a Scene with no frames when there is none.
Scene LibraryScene(const std::string& name);
