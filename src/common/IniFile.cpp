// INI files in Windows-1252 on disk, UTF-8 in memory. Lines that are neither sections nor keys
// (comments, blanks) are not kept on rewrite; the product's own files hold none.
#include "common/IniFile.h"

#include "common/Cp1252.h"
#include "common/Errors.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <fstream>
#include <sstream>

namespace bpx {

// A missing or unreadable file leaves no sections; save() will then create it. The whole text is
// converted from Windows-1252 before it is split into lines.
IniFile::IniFile(std::string path) : m_path(normalizePath(path)) {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = cp1252ToUtf8(ss.str());
    std::istringstream lines(text);
    std::string line;
    Section *current = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        // The brackets are tested on the trimmed line, but the name inside is not trimmed: "[ A ]"
        // names " A ".
        if (t.front() == '[' && t.back() == ']') {
            std::string name = t.substr(1, t.size() - 2);
            // A section that appears twice is merged into the first one, keeping its position.
            current = find(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        // The split is at the first '=' of the raw line, so a value may contain '=' and keeps its
        // leading and trailing blanks.
        auto eq = line.find('=');
        // Key lines that come before any section header are dropped.
        if (eq == std::string::npos || !current) continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        bool replaced = false;
        for (auto &e : current->entries)
            if (equalsIgnoringCase(e.key, key)) { e.value = value; replaced = true; }
        if (!replaced) current->entries.push_back({key, value});
    }
}

IniFile::Section *IniFile::find(const std::string &section) {
    for (auto &s : m_sections)
        if (equalsIgnoringCase(s.name, section)) return &s;
    return nullptr;
}

const IniFile::Section *IniFile::find(const std::string &section) const {
    for (auto &s : m_sections)
        if (equalsIgnoringCase(s.name, section)) return &s;
    return nullptr;
}

// The default is returned only when the section or key is absent. A key present with an empty
// value returns the empty text.
std::string IniFile::readString(const std::string &section, const std::string &key,
                                const std::string &defaultValue) const {
    if (auto *s = find(section))
        for (auto &e : s->entries)
            if (equalsIgnoringCase(e.key, key)) return e.value;
    return defaultValue;
}

bool IniFile::hasKey(const std::string &section, const std::string &key) const {
    if (auto *s = find(section))
        for (auto &e : s->entries)
            if (equalsIgnoringCase(e.key, key)) return true;
    return false;
}

// A new section or key is appended after the existing ones, which is where save() will write it.
void IniFile::writeString(const std::string &section, const std::string &key, const std::string &value) {
    Section *s = find(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (auto &e : s->entries)
        if (equalsIgnoringCase(e.key, key)) { e.value = value; return; }
    s->entries.push_back({key, value});
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (auto &s : m_sections) out.push_back(s.name);
    return out;
}

std::vector<std::string> IniFile::keys(const std::string &section) const {
    std::vector<std::string> out;
    if (auto *s = find(section))
        for (auto &e : s->entries) out.push_back(e.key);
    return out;
}

// Every section is followed by a blank line, and every line ends in CRLF. Characters that
// Windows-1252 cannot hold are written as '?'.
void IniFile::save() const {
    std::string text;
    for (auto &s : m_sections) {
        text += "[" + s.name + "]\r\n";
        for (auto &e : s.entries) text += e.key + "=" + e.value + "\r\n";
        text += "\r\n";
    }
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    if (!out) throw Error("Impossibile scrivere il file " + m_path);
    out << utf8ToCp1252(text);
    // The second check catches a failure during the write itself, not only on opening.
    if (!out) throw Error("Impossibile scrivere il file " + m_path);
}

} // namespace bpx
