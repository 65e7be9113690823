// Shared helpers for the unit tests.
#pragma once

#include "text/cp852.hpp"

#include "reference_cp1250.hpp"
#include "reference_cp852.hpp"
#include "reference_utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kestrino::test {

// The UTF-8 form of code page 852 text, for expectations: from the published table, not
// the program's.
inline std::string cp852_to_utf8(std::string_view cp852) {
    return reference_cp852_to_utf8(cp852);
}

// The UTF-8 form of text in a line's encoding, likewise.
inline std::string as_utf8(std::string_view bytes, text_encoding encoding) {
    return encoding == text_encoding::cp852    ? reference_cp852_to_utf8(bytes)
           : encoding == text_encoding::cp1250 ? reference_cp1250_to_utf8(bytes)
                                               : std::string(bytes);
}

// Runs a test in a fresh empty working directory, removed afterwards.
class in_temp_dir : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        dir_ =
            std::filesystem::temp_directory_path() /
            ("kestrino-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    static void write_file(const std::string &name, std::string_view bytes) {
        std::ofstream(name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string read_file(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path previous_, dir_;
};

} // namespace kestrino::test
