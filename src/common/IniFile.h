// INI files as the product writes them: "[SECTION]" headers, "Key=Value" lines. Keys may contain
// blanks ("Nome Server"); section and key names compare case-insensitively; the file is Windows-1252
// on disk and UTF-8 in memory. Order of sections and keys is kept on rewrite.
#pragma once
#include <string>
#include <vector>

namespace bpx {

class IniFile {
public:
    explicit IniFile(std::string path);          // reads the file when it exists

    std::string readString(const std::string &section, const std::string &key,
                           const std::string &defaultValue = {}) const;
    bool hasKey(const std::string &section, const std::string &key) const;
    void writeString(const std::string &section, const std::string &key, const std::string &value);
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(const std::string &section) const;
    void save() const;                           // throws bpx::Error when the file cannot be written
    const std::string &path() const { return m_path; }

private:
    struct Entry { std::string key, value; };
    struct Section { std::string name; std::vector<Entry> entries; };
    Section *find(const std::string &section);
    const Section *find(const std::string &section) const;

    std::string m_path;
    std::vector<Section> m_sections;
};

} // namespace bpx
