#include "replay/analysis/state_watch.h"

DisplayListState StateWatch::Plugin() const {
  DisplayListState plugin{};
  if (readState) readState(&plugin);
  return plugin;
}

std::shared_ptr<StateWatch> WatchState(ReplayHooks* hooks, bool noteSent) {
  auto watch = std::make_shared<StateWatch>();
  ReplayHooks subscriber;
  subscriber.pluginLoaded = [watch](BundledHost& host) {
    watch->host = &host;
    watch->readState = FindDisplayListStateReader(host);
    watch->readExpected = FindExpectedGLStateReader(host);
  };
  // What the command about to run sends, in every frame, as a record sent
  // once stands in the frames after.
  if (noteSent) {
    subscriber.command = [watch](uint32_t, uint32_t, uint32_t w0, uint32_t w1) {
      if (watch->readState) NoteSentRecords(w0, w1, watch->Plugin(), *watch->host, &watch->sent);
    };
  }
  Subscribe(hooks, std::move(subscriber));
  return watch;
}
