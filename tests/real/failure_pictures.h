// Pictures of a failed pixel check, for a person to look at: the frame the
// plugin drew, the one expected, and where they differ.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/png_image.h"
#include "scenes/probe_check.h"
#include "scenes/scene.h"

// pixel_failures/<test name> under the working directory, for the test that
// is running. PixelTest empties it when a test starts, so the pictures there
// are always the last run's.
std::filesystem::path FailurePicturesFolder();

// Writes actual.png, expected.png and difference.png into
// pixel_failures/<test name>/<label>/ under the working directory and returns
// their paths, one a line. expected.png holds each probe's colour at its
// pixel and is transparent elsewhere. difference.png is the frame dimmed
// where nothing was expected, the difference times 8 at each probe that
// passed, and red at each that failed, ringed so that a lone one shows.
std::string WriteFailurePictures(const std::string& label, const RgbaImage& actual,
                                 const std::vector<PixelProbe>& probes, const std::vector<ProbeFailure>& failures);
