// Every file one replay will write, planned before any is written: the
// frames (each name the pattern makes), their difference pictures, the
// pictures after the draws of each frame (a family: any draw number), the
// contact sheet and the report's folder. No two of them may be one file,
// and none may lie in the report's folder but the report's own.
#pragma once

#include <string>
#include <vector>

struct PlannedOutput {
  std::string what;  // "the picture", "the contact sheet", ...
  std::string path;
  // The path is a frame's, standing for the pictures after its draws
  // beside it: NAME-draw-004.png, NAME-draw-004-against.png, ...-diff.png.
  bool draws = false;
  bool reportsOwn = false;  // the report's own, inside its folder
  bool written = true;      // false: only the pictures after its draws are
};

struct OutputPlan {
  std::vector<PlannedOutput> outputs;
  std::string reportFolder;  // empty without --report
};

// "the contact sheet o-1.png would be the picture o-1.png: nothing was
// written" for the first clash; empty when there is none.
std::string OutputClash(const OutputPlan& plan);

// Whether name is one of the pictures after a draw of the frame at
// framePath (in the same folder).
bool IsDrawPicture(const std::string& name, const std::string& framePath);
