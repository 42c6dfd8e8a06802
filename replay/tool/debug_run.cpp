/*
 * Keeps what the debugger's parts share about the running frame and turns it into text, pictures
 * and placed triangles. CommandRan and PictureAfterDraw take in the replay's events, and the other
 * FrameRun methods read what those two left, so both have to run before a part asks. The command
 * list is filled only for chosen frames and on request; without it a draw's text is shorter and a
 * batch comes back empty. The picture is read back on first demand and reused until a draw makes
 * it stale.
 */
#include "replay/tool/debug_run.h"

#include <filesystem>

#include "dlist/gbi.h"
#include "files/png_image.h"
#include "replay/analysis/frame_state.h"
#include "replay/analysis/gl_transform.h"
#include "replay/outputs/command_text.h"
#include "replay/playback/picture_readback.h"

bool WritePicture(const std::string& path, const RgbaImage& image, std::string* error) {
  std::string failure;
  if (WritePng(path, image, &failure)) return true;
  *error = "cannot write " + path + ": " + failure;
  return false;
}

std::string WithSuffix(const std::string& path, const std::string& suffix) {
  const std::filesystem::path file(path);
  return (file.parent_path() / (file.stem().string() + suffix + file.extension().string())).string();
}

void FrameRun::CommandRan(size_t frame, const TracedCommand& command, const Draw* made) {
  lastMade = made ? std::optional<Draw>(*made) : std::nullopt;
  commandsSeen = command.number;
  // Command n is looked up at index n - 1, so a frame's commands must be added from 1 on without
  // gaps.
  if (keepCommands && context.chosen(frame)) commands.push_back(command);
}

void FrameRun::PictureAfterDraw(const Draw& draw, bool sharesPictureWithDrawBefore) {
  if (!sharesPictureWithDrawBefore) pictureRead = false;
  if (draw.number != 1) return;
  commands.clear();
  tasks.clear();
  for (const auto& [x, y] : pixelsAsked) {
    // The first pixel outside sets refused, and the rest are passed over, so one message stands.
    // In a picture 320 wide, x may be 0 to 319.
    if (refused || (x < PictureWidth() && y < PictureHeight())) continue;
    refused = true;
    result->inputError =
        Format("pixel %u,%u lies outside the picture, which is %u x %u", x, y, PictureWidth(), PictureHeight());
  }
}

const RgbaImage& FrameRun::Picture() {
  if (!pictureRead) ReadPicture(&picture);
  pictureRead = true;
  return picture;
}

std::string FrameRun::DrawText(const Draw& draw) const {
  std::string text = "draw " + std::to_string(draw.number) + " (" + DrawKindName(draw.kind);
  // A draw with command 0, or one whose command was not kept, is named by its number and kind
  // alone.
  if (draw.command && draw.command <= commands.size()) {
    const TracedCommand& command = commands[draw.command - 1];
    text += ", command " + std::to_string(draw.command) + ": " + DescribeCommand(command.w0, command.w1);
  }
  return text + ")";
}

std::string FrameRun::State() const {
  return StandsAfterText(commandsSeen) + (state->Readable() ? FrameStateText(state->Read()) : std::string());
}

std::vector<BatchTriangle> FrameRun::PlaceBatch(const Draw& made) const {
  std::vector<BatchTriangle> batch;
  // Comparing the command with the triangle count keeps the unsigned start of the loop below from
  // wrapping around.
  if (!state->Readable() || made.command < made.triangles || made.command > commands.size()) return batch;
  const DisplayListState plugin = state->Plugin();
  const GLTransform transform = ReadGLTransform();
  // The batch is the run of commands that ends at made.command: 3 triangles ending at command 46
  // are commands 44, 45 and 46.
  for (uint32_t number = made.command - made.triangles + 1; number <= made.command; ++number) {
    const uint32_t w1 = commands[number - 1].w1;
    BatchTriangle triangle{number, {gbi_tri1_slot(w1, 0), gbi_tri1_slot(w1, 1), gbi_tri1_slot(w1, 2)}, {}, {}};
    for (int i = 0; i < 3; ++i) {
      const VertexState corner = DecodeVertex(plugin.Vertices[triangle.vertices[i] % 32]);
      triangle.positions[i] = {static_cast<float>(corner.x), static_cast<float>(corner.y),
                               static_cast<float>(corner.z)};
      triangle.corners[i] = WindowOf(transform, triangle.positions[i]);
    }
    batch.push_back(std::move(triangle));
  }
  return batch;
}

void FrameRun::Judge(PixelQuestion* pixel, const std::array<uint32_t, 2>& at, const Draw& draw) const {
  pixel->x = at[0];
  pixel->y = at[1];
  if (draw.number == 1) {
    pixel->FrameStarts(ReadWindowPixel(at[0], at[1]));
  } else {
    pixel->AfterDraw(draw, ReadWindowPixel(at[0], at[1]), [this](const Draw& d) { return DrawText(d); });
  }
}
