// The conversion of the product's old Paradox tables. A table is read whole first; its files are then
// renamed aside, and only then is the new table written: a failure at any step removes what was written
// and gives the original files their names back, so a table is always either old or new, never half.
#include "platform/formats/FileTabella.h"

#include "common/Text.h"
#include "platform/tables/TableSupport.h"

#include <algorithm>
#include <filesystem>

namespace bpx::formats {

namespace fs = std::filesystem;

namespace {

constexpr const char *kSuffisso = ".paradox";

// The files of one Paradox table: data, memos, primary and secondary indexes, validity checks.
bool FileDellaTabella(const fs::path &file, const fs::path &tabella) {
    const std::string nome = file.filename().string(), base = tabella.stem().string();
    if (nome.size() <= base.size() + 1 || !equalsIgnoringCase(nome.substr(0, base.size() + 1), base + ".")) return false;
    const std::string est = upper(nome.substr(base.size() + 1));
    if (est == "DB" || est == "MB" || est == "PX" || est == "VAL" || est == "TV" || est == "FAM") return true;
    return est.size() == 3 && (est[0] == 'X' || est[0] == 'Y') && std::isxdigit(static_cast<unsigned char>(est[1])) &&
           std::isxdigit(static_cast<unsigned char>(est[2]));
}

// Renames the table's files aside; undone by Ripristina.
std::vector<std::pair<fs::path, fs::path>> Accantona(const fs::path &tabella) {
    std::vector<std::pair<fs::path, fs::path>> fatti;
    std::vector<fs::path> file;
    for (const auto &e : fs::directory_iterator(tabella.parent_path()))
        if (e.is_regular_file() && FileDellaTabella(e.path(), tabella)) file.push_back(e.path());
    for (const fs::path &f : file) {
        fs::path nuovo = f;
        nuovo += kSuffisso;
        if (fs::exists(nuovo)) {
            for (auto it = fatti.rbegin(); it != fatti.rend(); ++it) fs::rename(it->second, it->first);
            throw FormatError("Esiste già " + nuovo.string() + ": la tabella è già stata convertita una volta");
        }
        fs::rename(f, nuovo);
        fatti.emplace_back(f, nuovo);
    }
    return fatti;
}

void Ripristina(const std::vector<std::pair<fs::path, fs::path>> &fatti) {
    std::error_code ec;
    for (auto it = fatti.rbegin(); it != fatti.rend(); ++it) fs::rename(it->second, it->first, ec);
}

void Converti(const fs::path &file, TabellaConvertita &esito) {
    TabellaLetta letta = LeggiParadox(file.string());
    esito.campi = static_cast<int>(letta.definizione.fields.size());
    esito.record = static_cast<long long>(letta.righe.size());
    esito.chiave = letta.definizione.primaryKey;
    // The engine numbers auto-increment fields itself; the old numbers are kept as whole numbers.
    for (auto &f : letta.definizione.fields)
        if (f.type == tables::FieldType::AutoInc) f.type = tables::FieldType::Integer;

    const auto accantonati = Accantona(file);
    const std::string cartella = file.parent_path().string(), nome = file.filename().string();
    tables::Table tabella(cartella, nome);
    try {
        tabella.createTable(letta.definizione);
        tabella.open(true);
        for (const Riga &r : letta.righe) {
            tabella.append();
            for (size_t i = 0; i < r.size(); ++i) tabella.field(static_cast<int>(i)).setValue(r[i]);
            tabella.post();
        }
        tabella.close();
    } catch (...) {
        tabella.close();
        std::error_code ec;
        if (tables::Table::exists(cartella, nome)) {
            try {
                tabella.deleteTable();
            } catch (const std::exception &) {
                fs::remove(file, ec);
            }
        }
        Ripristina(accantonati);
        throw;
    }
}

} // namespace

std::vector<TabellaConvertita> ImportaParadox(const std::string &cartella,
                                              const std::function<void(const TabellaConvertita &)> &avanzamento) {
    if (!fs::is_directory(cartella)) throw FormatError("La cartella " + cartella + " non esiste");
    std::vector<fs::path> tabelle;
    for (const auto &e : fs::recursive_directory_iterator(cartella, fs::directory_options::skip_permission_denied)) {
        if (!e.is_regular_file() || !equalsIgnoringCase(e.path().extension().string(), ".DB")) continue;
        if (tables::detail::fileKind(e.path().string()) == tables::detail::FileKind::Paradox) tabelle.push_back(e.path());
    }
    // the same order on every file system
    std::sort(tabelle.begin(), tabelle.end());
    std::vector<TabellaConvertita> esiti;
    for (const fs::path &file : tabelle) {
        TabellaConvertita esito;
        esito.percorso = file.string();
        try {
            Converti(file, esito);
        } catch (const std::exception &e) {
            esito.errore = e.what();
        }
        if (avanzamento) avanzamento(esito);
        esiti.push_back(std::move(esito));
    }
    return esiti;
}

} // namespace bpx::formats
