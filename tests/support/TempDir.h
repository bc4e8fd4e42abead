// A temporary folder removed with everything in it when the object goes (kept when BPX_KEEP_TEMP is
// set, to look at after a failure). Whole in this header, so that the benchmarks, which have their own
// main(), use it without the tests' support library.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace bpx::test {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bpxtest-XXXXXX").string();
        char *made = mkdtemp(tmpl.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~TempDir() {
        if (std::getenv("BPX_KEEP_TEMP")) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace bpx::test
