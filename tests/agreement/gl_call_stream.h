// The GL calls of one build, streamed to another build that runs the same
// cases and compares its own calls with them, call for call. The stream is a
// run of records, each a tag byte and its fields, numbers little-endian:
//   'C' a case:   kind (1 byte), name and input (each a 4-byte length, bytes)
//   'G' a call:   name (1-byte length, bytes), arguments (1-byte count, 4 bytes each)
//   'E' the end of the case's calls
//   'Z' the end of the stream
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "doubles/recording_gl.h"
#include "tests/agreement/agreement_cases.h"

// Writes to a file opened in binary mode, through a buffer of its own: a
// case can stream tens of millions of calls. False once a write failed.
class CallStreamWriter {
 public:
  explicit CallStreamWriter(std::FILE* file) : file_(file) { buffer_.reserve(BufferSize); }
  static constexpr size_t BufferSize = 1 << 20;
  bool Case(const AgreementCase& c);
  bool Call(const char* name, const uint32_t* args, size_t count);
  bool EndCase() { return Byte('E'); }
  bool EndStream() { return Byte('Z') && Flush() && std::fflush(file_) == 0; }

 private:
  bool Byte(uint8_t byte);
  bool Word(uint32_t word);
  bool Bytes(const void* bytes, size_t length);
  bool Flush();
  std::FILE* file_;
  std::vector<uint8_t> buffer_;
};

enum class StreamRecord { Case, Call, EndCase, EndStream, Broken };

class CallStreamReader {
 public:
  explicit CallStreamReader(std::FILE* file) : file_(file) {}
  // The next record; a case or a call is read into the fields below.
  StreamRecord Next();
  AgreementCase readCase;
  GLCall readCall;

 private:
  bool Byte(uint8_t& byte);
  bool Word(uint32_t& word);
  bool Bytes(void* bytes, size_t length);
  bool Fill();
  std::FILE* file_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(1 << 20);
  size_t at_ = 0;
  size_t end_ = 0;
};
