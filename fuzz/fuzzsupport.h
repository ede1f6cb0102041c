// What every fuzz target shares: a private sandbox for the files it writes, and a fresh headless
// host (echo off) with the process-wide state reset before each input, as the tests have it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "headless/headlesshost.h"

namespace velmora::fuzz {

// Creates the sandbox once (a temporary directory with its own HOME, XDG directories and
// settings file) and sets the C locale. The current directory stays: libFuzzer writes its
// findings there.
void InitSandbox();

// Installs a fresh HeadlessHost as velmora::host and calls ResetGlobals(); returns the host.
HeadlessHost& FreshHost();

// Path of a file in the sandbox.
std::string SandboxPath(const std::string& name);

// Writes bytes to path; aborts when that fails (the sandbox is broken, not the program).
void WriteBytes(const std::string& path, const void* data, std::size_t size);
std::string ReadBytes(const std::string& path);

// A property of the program does not hold: print what and abort, so that libFuzzer keeps the input.
// The two values have the same bits (a read back must give exactly what was written).
template <class T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

[[noreturn]] void Fail(const char* what, const std::string& detail = {});

}  // namespace velmora::fuzz

#define FUZZ_CHECK(cond, detail)                             \
    do {                                                     \
        if (!(cond)) ::velmora::fuzz::Fail(#cond, (detail)); \
    } while (0)
