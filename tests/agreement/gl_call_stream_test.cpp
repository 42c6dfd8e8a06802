// The stream that carries one build's cases and GL calls to the other: what
// is written is read back record for record, and a stream cut short at any
// byte reads as broken, never as a stream that ended, so that a build that
// stops early cannot pass for one that agreed.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/agreement/gl_call_stream.h"

namespace {
struct TempFile {
  std::FILE* file = std::tmpfile();
  ~TempFile() { std::fclose(file); }
};

const AgreementCase FuzzCase{CaseKind::FuzzInput, "corpus/lit_cube", {0, 1, 0xFF, 0, 'Z', 'E'}};
const AgreementCase NamedScene{CaseKind::Scene, "fill_scissor", {}};
const std::vector<GLCall> Calls = {
    {"glEnd", {}},
    {"glLoadMatrixf", {0x3F800000, 0, 0, 0, 0, 0x3F800000, 0, 0, 0, 0, 0x3F800000, 0, 0xFFC00000, 0x7F800000, 1, 2}},
    {"glOrtho", {0, 0, 0x4083F800, 0, 0x407DF000, 0, 0, 0, 0, 0, 0x3FF00000, 0}},
};

std::vector<uint8_t> WrittenStream() {
  TempFile temp;
  CallStreamWriter writer(temp.file);
  EXPECT_TRUE(writer.Case(FuzzCase));
  for (const GLCall& call : Calls) EXPECT_TRUE(writer.Call(call.name.c_str(), call.args.data(), call.args.size()));
  EXPECT_TRUE(writer.EndCase());
  EXPECT_TRUE(writer.Case(NamedScene));
  EXPECT_TRUE(writer.EndCase());
  EXPECT_TRUE(writer.EndStream());
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(temp.file)));
  std::rewind(temp.file);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), temp.file), bytes.size());
  return bytes;
}

// The records read from the bytes, up to the first that is not a case or a call.
std::vector<StreamRecord> ReadRecords(const std::vector<uint8_t>& bytes) {
  TempFile temp;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), temp.file);
  std::rewind(temp.file);
  CallStreamReader reader(temp.file);
  std::vector<StreamRecord> records;
  for (;;) {
    records.push_back(reader.Next());
    if (records.back() == StreamRecord::EndStream || records.back() == StreamRecord::Broken) return records;
  }
}
}  // namespace

TEST(GLCallStream, ReadsBackWhatWasWritten) {
  const std::vector<uint8_t> bytes = WrittenStream();
  TempFile temp;
  std::fwrite(bytes.data(), 1, bytes.size(), temp.file);
  std::rewind(temp.file);
  CallStreamReader reader(temp.file);

  ASSERT_EQ(reader.Next(), StreamRecord::Case);
  EXPECT_EQ(reader.readCase.kind, FuzzCase.kind);
  EXPECT_EQ(reader.readCase.name, FuzzCase.name);
  EXPECT_EQ(reader.readCase.input, FuzzCase.input);
  for (const GLCall& call : Calls) {
    ASSERT_EQ(reader.Next(), StreamRecord::Call);
    EXPECT_EQ(reader.readCall, call);
  }
  EXPECT_EQ(reader.Next(), StreamRecord::EndCase);
  ASSERT_EQ(reader.Next(), StreamRecord::Case);
  EXPECT_EQ(reader.readCase.kind, NamedScene.kind);
  EXPECT_EQ(reader.readCase.name, NamedScene.name);
  EXPECT_TRUE(reader.readCase.input.empty());
  EXPECT_EQ(reader.Next(), StreamRecord::EndCase);
  EXPECT_EQ(reader.Next(), StreamRecord::EndStream);
}

TEST(GLCallStream, AStreamCutShortAtAnyByteIsBroken) {
  const std::vector<uint8_t> bytes = WrittenStream();
  ASSERT_EQ(ReadRecords(bytes).back(), StreamRecord::EndStream);
  for (size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<StreamRecord> records = ReadRecords({bytes.begin(), bytes.begin() + length});
    EXPECT_EQ(records.back(), StreamRecord::Broken) << "cut after " << length << " bytes";
  }
}

TEST(GLCallStream, AnUnknownTagIsBroken) {
  std::vector<uint8_t> bytes = WrittenStream();
  bytes[0] = 'X';
  EXPECT_EQ(ReadRecords(bytes), std::vector<StreamRecord>{StreamRecord::Broken});
}
