// Standard output captured for the length of a scope: everything the code under test writes to
// std::cout, and how much of it had been flushed when the stream was last flushed.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace polyorbtest {

class CoutCapture {
  public:
    CoutCapture() : previous(std::cout.rdbuf(&buffer)) {}
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const { return buffer.str(); }
    size_t flushedLength() const { return buffer.flushedLength; }
    int flushes() const { return buffer.flushes; }

  private:
    class RecordingBuffer : public std::stringbuf {
      public:
        size_t flushedLength = 0;
        int flushes = 0;

      protected:
        int sync() override {
            flushedLength = str().size();
            ++flushes;
            return 0;
        }
    };

    RecordingBuffer buffer;
    std::streambuf* previous;
};

}  // namespace polyorbtest
