/*
 * Turns cases and GL calls into tagged records and back, with a 1 MiB buffer on each side. The
 * writer's Byte and Word go through Bytes, which passes the buffer on when it is full, so a record
 * may be split between two writes. The reader refills as it goes and joins such records again.
 * What is still buffered reaches the file only through EndStream, so a stream has to end with it.
 */
#include "tests/agreement/gl_call_stream.h"

#include <algorithm>
#include <cstring>

namespace {
// Far beyond any case name or fuzz input; a length past it is a broken stream.
constexpr uint32_t LongestField = 64u << 20;
}  // namespace

bool CallStreamWriter::Flush() {
  // The buffer is emptied even when the write fails, so those bytes are gone and a caller must
  // stop at the first false.
  const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
  buffer_.clear();
  return written;
}

bool CallStreamWriter::Bytes(const void* bytes, size_t length) {
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  buffer_.insert(buffer_.end(), from, from + length);
  // True may mean only that the bytes are held; a failed write shows at a later flush.
  return buffer_.size() < CallStreamWriter::BufferSize || Flush();
}

bool CallStreamWriter::Byte(uint8_t byte) { return Bytes(&byte, 1); }

bool CallStreamWriter::Word(uint32_t word) {
  const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
  return Bytes(bytes, 4);
}

bool CallStreamWriter::Case(const AgreementCase& c) {
  return Byte('C') && Byte(static_cast<uint8_t>(c.kind)) && Word(static_cast<uint32_t>(c.name.size())) &&
         Bytes(c.name.data(), c.name.size()) && Word(static_cast<uint32_t>(c.input.size())) &&
         Bytes(c.input.data(), c.input.size());
}

bool CallStreamWriter::Call(const char* name, const uint32_t* args, size_t count) {
  // The name's length and the argument count each travel in one byte, so neither may be over 255.
  const size_t nameLength = std::strlen(name);
  if (!Byte('G') || !Byte(static_cast<uint8_t>(nameLength)) || !Bytes(name, nameLength) ||
      !Byte(static_cast<uint8_t>(count)))
    return false;
  for (size_t i = 0; i < count; ++i)
    if (!Word(args[i])) return false;
  return true;
}

// Call it only when at_ has reached end_, since it overwrites the buffer. The end of the file and
// a read error both give false.
bool CallStreamReader::Fill() {
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  at_ = 0;
  return end_ > 0;
}

bool CallStreamReader::Bytes(void* bytes, size_t length) {
  uint8_t* to = static_cast<uint8_t*>(bytes);
  while (length > 0) {
    if (at_ == end_ && !Fill()) return false;
    // With ten bytes wanted and four left, it copies the four, refills and copies six. A length of
    // 0 succeeds without a read.
    const size_t part = std::min(length, end_ - at_);
    std::memcpy(to, buffer_.data() + at_, part);
    at_ += part;
    to += part;
    length -= part;
  }
  return true;
}

bool CallStreamReader::Byte(uint8_t& byte) {
  if (at_ == end_ && !Fill()) return false;
  byte = buffer_[at_++];
  return true;
}

bool CallStreamReader::Word(uint32_t& word) {
  uint8_t bytes[4];
  if (!Bytes(bytes, 4)) return false;
  // The top byte is widened to unsigned first, as 0x80 or more shifted by 24 would run into the
  // sign bit of an int.
  word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
  return true;
}

StreamRecord CallStreamReader::Next() {
  uint8_t tag = 0;
  // A file that ends without the 'Z' record is broken, so a sender that stopped early is not taken
  // for one that finished.
  if (!Byte(tag)) return StreamRecord::Broken;
  switch (tag) {
    case 'G': {
      uint8_t nameLength = 0;
      uint8_t count = 0;
      if (!Byte(nameLength)) return StreamRecord::Broken;
      // readCall is used again for each call, so its contents hold only until the next one is
      // read.
      readCall.name.resize(nameLength);
      if (!Bytes(readCall.name.data(), nameLength) || !Byte(count)) return StreamRecord::Broken;
      readCall.args.resize(count);
      for (uint32_t& arg : readCall.args)
        if (!Word(arg)) return StreamRecord::Broken;
      return StreamRecord::Call;
    }
    case 'C': {
      uint8_t kind = 0;
      uint32_t nameLength = 0;
      uint32_t inputLength = 0;
      // The length is checked before the resize, so that a broken stream cannot ask for gigabytes
      // of memory.
      if (!Byte(kind) || !Word(nameLength) || nameLength > LongestField) return StreamRecord::Broken;
      readCase.kind = static_cast<CaseKind>(kind);
      readCase.name.resize(nameLength);
      if (!Bytes(readCase.name.data(), nameLength) || !Word(inputLength) || inputLength > LongestField)
        return StreamRecord::Broken;
      readCase.input.resize(inputLength);
      return Bytes(readCase.input.data(), inputLength) ? StreamRecord::Case : StreamRecord::Broken;
    }
    case 'E':
      return StreamRecord::EndCase;
    case 'Z':
      return StreamRecord::EndStream;
    default:
      return StreamRecord::Broken;
  }
}
