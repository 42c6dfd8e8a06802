/*
 * Runs a replay in a forked process and hands its events over one at a time. Two anonymous shared
 * mappings carry the data, and two pipes carry single bytes that say whose turn it is. The child
 * fills the shared record, writes a byte and blocks. The parent's Peek reads that byte, after
 * which Picture, State and the walk may be read until Release sends the child on. A closed pipe
 * ends either side's wait, so neither hangs when the other is gone.
 */
#include "replay/analysis/peer_replay.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "capture/capture_format.h"
#include "host/bundled_host.h"
#include "replay/analysis/frame_state.h"
#include "replay/analysis/state_watch.h"
#include "replay/playback/picture_readback.h"

// The picture follows the record, room for the largest window a replay
// draws into; the pages of it that a smaller one leaves are never touched.
struct PeerShared {
  PeerEvent event;
  uint32_t textLength;
  char text[1 << 16];  // the state asked for, or the child's failure
  uint32_t width, height;
  // The pixels start right behind the struct, so the mapping has to be SharedSize bytes long, not
  // sizeof(PeerShared).
  uint8_t* Picture() { return reinterpret_cast<uint8_t*>(this + 1); }
};
constexpr size_t LargestPicture = size_t{LargestWindowSide} * LargestWindowSide * 4;
constexpr size_t SharedSize = sizeof(PeerShared) + LargestPicture;

void PutPicture(PeerShared* shared, const RgbaImage& picture) {
  shared->width = picture.width;
  shared->height = picture.height;
  std::memcpy(shared->Picture(), picture.pixels.data(), std::min(picture.pixels.size(), LargestPicture));
}

namespace {
enum Reply : char { Next = 'n', StateWanted = 's' };

// Retries when a signal interrupts the read. False means an error or end of file, which comes once
// the other process has closed its end or died.
bool ReadByte(int fd, char* byte) {
  for (;;) {
    const ssize_t got = read(fd, byte, 1);
    if (got == 1) return true;
    if (got == 0 || errno != EINTR) return false;
  }
}

void WriteByte(int fd, char byte) {
  while (write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

// Text beyond 65536 bytes is cut and no terminating zero is stored, so readers must go by
// textLength.
void PutText(PeerShared* shared, const std::string& text) {
  shared->textLength = static_cast<uint32_t>(std::min(text.size(), sizeof shared->text));
  std::memcpy(shared->text, text.data(), shared->textLength);
}

// The child's side: tells an event and waits for the parent, answering its
// questions about the state meanwhile.
struct Teller {
  PeerShared* shared;
  int toParent, fromParent;
  std::function<std::string()> state;

  void Tell(const PeerEvent& event) {
    // The record is complete before the byte goes out: the parent reads shared memory as soon as
    // that byte arrives.
    shared->event = event;
    WriteByte(toParent, 1);
    char reply = 0;
    for (;;) {
      // The parent has stopped looking: there is nothing more to tell.
      if (!ReadByte(fromParent, &reply)) _exit(0);
      if (reply != StateWanted) return;
      // One byte answers each state request, matching the one read in PeerReplay::State. The child
      // then waits again, still at the same event.
      PutText(shared, state());
      WriteByte(toParent, 1);
    }
  }
};

[[noreturn]] void RunChild(const std::string& plugin, const ReplayFunction& replay,
                           const std::function<bool(size_t)>& chosen, Teller teller, PeerWalk* walk) {
  size_t frameNow = SIZE_MAX;
  uint32_t standsAfter = 0;  // the command of the frame whose state stands
  RgbaImage picture;
  ReplayHooks hooks;
  const std::shared_ptr<StateWatch> state = WatchState(&hooks);
  teller.state = [&] {
    return StandsAfterText(standsAfter) + (state->Readable() ? FrameStateText(state->Read())
                                                             : std::string("(the plugin has no GetDisplayListState export)\n"));
  };
  // The commands the frame walks, and how its tasks end.
  ReplayHooks walking;
  walking.taskStarts = [&](size_t frame, uint32_t, uint32_t) {
    // A frame may hold several tasks. The counts restart at the first task of a new frame and run
    // on through its later ones.
    if (frame != frameNow) walk->commands = walk->tasks = 0;
    frameNow = frame;
  };
  walking.taskEnded = [&](size_t, const TaskReport& report) {
    // Past KeptTasks a report is dropped but still counted, so a reader must bound its index by
    // the smaller of tasks and KeptTasks. The commands below follow the same rule with Kept.
    if (walk->tasks < PeerWalk::KeptTasks) walk->taskReports[walk->tasks] = report;
    ++walk->tasks;
  };
  walking.command = [&](uint32_t, uint32_t address, uint32_t w0, uint32_t w1) {
    if (walk->commands < PeerWalk::Kept) walk->walked[walk->commands] = {address, w0, w1};
    ++walk->commands;
  };
  Subscribe(&hooks, std::move(walking));
  DrawStepHooks steps;
  steps.commandRan = [&](size_t, const TracedCommand& command, const Draw*) { standsAfter = command.number; };
  steps.pictureAfterDraw = [&](size_t frame, const Draw& draw, bool sharesPictureWithDrawBefore) {
    if (!chosen(frame)) return;
    // When the draw shares its picture with the one before, shared memory still holds that picture
    // and the readback is spared.
    if (!sharesPictureWithDrawBefore) {
      ReadPicture(&picture);
      PutPicture(teller.shared, picture);
    }
    teller.Tell({PeerEventKind::Draw, frame, draw});
  };
  FollowDraws(&hooks, std::move(steps));
  hooks.frameWanted = chosen;
  hooks.framePresented = [&](size_t frame, const RgbaImage& image) {
    if (!chosen(frame)) return true;
    PutPicture(teller.shared, image);
    teller.Tell({PeerEventKind::FrameEnd, frame, {}});
    return true;
  };
  std::string error;
  const ReplayResult result = replay(plugin, hooks, &error);
  // Success stores an empty text, which clears what the last state request left there, so
  // Failure() then returns nothing.
  PutText(teller.shared, result == ReplayResult::PluginFailed ? error : std::string());
  // Done goes out without Tell because no reply is awaited: the child exits at once.
  teller.shared->event = {PeerEventKind::Done, 0, {}};
  WriteByte(teller.toParent, 1);
  _exit(0);
}
}  // namespace

bool StartPeerReplay(const std::string& plugin, const ReplayFunction& replay,
                     const std::function<bool(size_t frame)>& chosen, PeerReplay* peer, std::string* error) {
  // Mapped shared before the fork, so both processes see the same pages. Anonymous pages start
  // zeroed, which gives the text length and the walk's counts their starting values without a
  // constructor.
  void* memory = mmap(nullptr, SharedSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  void* walk = mmap(nullptr, sizeof(PeerWalk), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  int up[2], down[2];
  if (memory == MAP_FAILED || walk == MAP_FAILED || pipe(up) != 0 || pipe(down) != 0) {
    *error = std::string("cannot start the second replay: ") + std::strerror(errno);
    return false;
  }
  // Empties the stdio buffers first, or the child would inherit unwritten output and could print
  // it a second time.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    *error = std::string("cannot start the second replay: ") + std::strerror(errno);
    return false;
  }
  auto* shared = static_cast<PeerShared*>(memory);
  if (child == 0) {
    // Each process closes the pipe ends it does not use. If the child kept down[1], its own copy
    // would hold that pipe open and it would never see the parent's end close.
    close(up[0]);
    close(down[1]);
    RunChild(plugin, replay, chosen, Teller{shared, up[1], down[0], {}}, static_cast<PeerWalk*>(walk));
  }
  close(up[1]);
  close(down[0]);
  *peer = PeerReplay{shared, static_cast<PeerWalk*>(walk), up[0], down[1], child, false};
  return true;
}

const PeerEvent& PeerReplay::Peek() {
  // Repeated calls return the same event without reading the pipe, until Release clears the flag.
  if (!waiting) {
    char byte;
    if (!ReadByte(fromChild, &byte)) {
      // The pipe closed without a byte, so the child is gone; a Done event stands in for the one
      // it did not send.
      shared->event = {PeerEventKind::Done, 0, {}};
      if (!shared->textLength) PutText(shared, "the second replay ended before its frames did");
    }
    waiting = true;
  }
  return shared->event;
}

RgbaImage PeerReplay::Picture() const {
  RgbaImage image{shared->width, shared->height, {}};
  const uint8_t* pixels = shared->Picture();
  // Copies the pixels, so the image stays valid after Release. The size_t factor comes first to
  // keep the product out of 32-bit arithmetic.
  image.pixels.assign(pixels, pixels + size_t{shared->width} * shared->height * 4);
  return image;
}

std::string PeerReplay::State() {
  if (shared->event.kind == PeerEventKind::Done) return {};
  // Call this after Peek has taken the event's byte; otherwise the read below would take that byte
  // for the answer.
  WriteByte(toChild, StateWanted);
  char byte;
  if (!ReadByte(fromChild, &byte)) return {};
  return std::string(shared->text, shared->textLength);
}

void PeerReplay::Release() {
  // At Done no child is waiting for a reply. The flag stays set, so Peek goes on returning Done.
  if (shared->event.kind == PeerEventKind::Done) return;
  // From here the child may overwrite the shared record, including the event Peek returned by
  // reference.
  WriteByte(toChild, Next);
  waiting = false;
}

std::string PeerReplay::Failure() const { return std::string(shared->text, shared->textLength); }

void FinishPeerReplay(PeerReplay* peer) {
  if (peer->child < 0) return;
  // The pipes close before the wait: a child blocked in Tell then reads end of file and exits,
  // where waiting first would leave both processes stuck.
  close(peer->toChild);
  close(peer->fromChild);
  waitpid(peer->child, nullptr, 0);
  munmap(peer->shared, SharedSize);
  munmap(peer->walk, sizeof(PeerWalk));
  // Marks the peer as finished, so a second call returns early instead of unmapping again.
  peer->child = -1;
}
