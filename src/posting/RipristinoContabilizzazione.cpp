// The note of the group being posted and the settling of a note left by a run that died. The note is
// plain text, one record per line, each invoice's "fattura" line followed by what belongs to it:
// "fattura TABELLA 0|1 ID", "registrazione CODICE AAAA-MM-GG NUMERO",
// "rata SCADCLI|SCADFOR AAAA-MM-GG NUMERORATA =NUMERODOCUMENTO =PERSONA" (texts after "=", with blanks,
// '%' and control characters written as %XX). A note of an older version names the instalment by its
// CodiceInterno ("rata SCADCLI CODICEINTERNO") and is still settled. Table names read back are checked
// against the few the run writes, so a damaged note can never name another table.
#include "posting/RipristinoContabilizzazione.h"

#include "common/Errors.h"
#include "common/ItalianFormat.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/firebird/Firebird.h"
#include "platform/tables/Table.h"
#include "settings/DataModuleBrinaPX.h"
#include "settings/TabXForm.h"

#include <cctype>
#include <cerrno>
#include <optional>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace bpx {

using tables::Value;

namespace {

constexpr const char *kNomeNota = "ContabInCorso";

bool TabellaFatture(const std::string &t) { return t == "FATTURE" || t == "FATTURECAR"; }
bool TabellaScadenze(const std::string &t) { return t == "SCADCLI" || t == "SCADFOR"; }

struct RegistrazioneNota {
    long long codice = 0;
    Date data;
    long long numero = 0;
};

struct RataNota {
    std::string tabella;
    std::optional<double> codiceInterno;     // older notes
    Date dataDocumento;
    std::string numeroDocumento, codicePersona;
    long long numeroRata = 0;
};

std::string Codifica(const std::string &testo) {
    static const char *cifre = "0123456789ABCDEF";
    std::string out = "=";
    for (const char c : testo) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '%') {
            out += '%';
            out += cifre[u >> 4];
            out += cifre[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Decodifica(const std::string &campo) {
    if (campo.empty() || campo[0] != '=') return std::nullopt;
    std::string out;
    for (size_t i = 1; i < campo.size(); ++i) {
        if (campo[i] != '%') {
            out += campo[i];
            continue;
        }
        if (i + 2 >= campo.size()) return std::nullopt;
        const std::string hex = campo.substr(i + 1, 2);
        if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(hex, nullptr, 16));
        i += 2;
    }
    return out;
}

struct FatturaNota {
    std::string tabella, id;
    bool conScrittura = false;
    std::vector<RegistrazioneNota> registrazioni;
    std::vector<RataNota> rate;
};

struct Nota {
    bool presente = false;
    std::vector<FatturaNota> fatture;

    // The invoice a "registrazione" or "rata" line belongs to: the last one begun (one without a name,
    // never taken as written back, for lines before any).
    FatturaNota &Ultima() {
        if (fatture.empty()) fatture.emplace_back();
        return fatture.back();
    }
};

Nota LeggiNota(const std::string &percorso) {
    Nota nota;
    std::ifstream in(percorso, std::ios::binary);
    if (!in) return nota;
    std::string testo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole lines count: a last line without its line break was never completely written.
    const size_t fine = testo.rfind('\n');
    if (fine == std::string::npos) return nota;
    std::istringstream righe(testo.substr(0, fine + 1));
    std::string riga;
    while (std::getline(righe, riga)) {
        std::istringstream campi(riga);
        std::string tipo;
        campi >> tipo;
        if (tipo == "fattura") {
            std::string tabella, scrittura;
            campi >> tabella >> scrittura;
            std::string id;
            std::getline(campi, id);
            if (!id.empty() && id.front() == ' ') id.erase(0, 1);
            if (!TabellaFatture(tabella)) throw Error("Nota di contabilizzazione " + percorso + " illeggibile: tabella \"" + tabella + "\"");
            nota.presente = true;
            FatturaNota f;
            f.tabella = tabella;
            f.id = id;
            f.conScrittura = scrittura == "1";
            nota.fatture.push_back(std::move(f));
        } else if (tipo == "registrazione") {
            RegistrazioneNota r;
            std::string data;
            campi >> r.codice >> data >> r.numero;
            const auto giorno = Date::parseIso(data);
            if (!campi || !giorno) throw Error("Nota di contabilizzazione " + percorso + " illeggibile: \"" + riga + "\"");
            r.data = *giorno;
            nota.Ultima().registrazioni.push_back(r);
            nota.presente = true;
        } else if (tipo == "rata") {
            RataNota r;
            std::vector<std::string> parti;
            campi >> r.tabella;
            for (std::string parte; campi >> parte;) parti.push_back(parte);
            bool valida = TabellaScadenze(r.tabella);
            if (valida && parti.size() == 1) {
                r.codiceInterno = parseNumber(parti[0]);
                valida = r.codiceInterno.has_value();
            } else if (valida && parti.size() == 4) {
                const auto giorno = Date::parseIso(parti[0]);
                const auto numeroRata = parseInteger(parti[1]);
                const auto numero = Decodifica(parti[2]), persona = Decodifica(parti[3]);
                valida = giorno && numeroRata && numero && persona;
                if (valida) {
                    r.dataDocumento = *giorno;
                    r.numeroRata = *numeroRata;
                    r.numeroDocumento = *numero;
                    r.codicePersona = *persona;
                }
            } else {
                valida = false;
            }
            if (!valida) throw Error("Nota di contabilizzazione " + percorso + " illeggibile: \"" + riga + "\"");
            nota.Ultima().rate.push_back(r);
            nota.presente = true;
        }
    }
    return nota;
}

// Whether the company database holds the invoice as posted with its last entry (read through a
// transaction of its own, so that what the dead run committed is seen whatever the snapshot of the
// store's transaction).
bool ScritturaCommessa(firebird::Query &q, const FatturaNota &f) {
    if (!f.conScrittura || f.id.empty() || f.registrazioni.empty()) return false;
    q.close();
    q.setSql("SELECT REGISTRATO, IDPNOTA FROM " + f.tabella + " WHERE ID = :ID");
    q.setParam("ID", f.id);
    q.open();
    bool commessa = false;
    if (!q.eof())
        commessa = trim(q.field(0).asString()) == "1" && !q.field(1).isNull() &&
                   q.field(1).asInteger() == f.registrazioni.back().codice;
    q.close();
    return commessa;
}

} // namespace

std::string NotaContabilizzazione::Percorso(const std::string &cartellaPNota) {
    return joinPath(cartellaPNota, kNomeNota);
}

NotaContabilizzazione::NotaContabilizzazione(const std::string &cartellaPNota) : m_percorso(Percorso(cartellaPNota)) {
    m_fd = ::open(m_percorso.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (m_fd < 0) throw Error("Impossibile aprire " + m_percorso + ": " + std::strerror(errno));
}

NotaContabilizzazione::~NotaContabilizzazione() {
    if (m_fd >= 0) ::close(m_fd);
}

void NotaContabilizzazione::Scrivi(const std::string &riga) {
    const std::string testo = riga + "\n";
    const ssize_t scritti = ::write(m_fd, testo.data(), testo.size());
    if (scritti != static_cast<ssize_t>(testo.size()))
        throw Error("Impossibile scrivere " + m_percorso + ": " + std::strerror(errno));
}

void NotaContabilizzazione::Fattura(const std::string &tabella, const std::string &id, bool conScrittura) {
    if (!TabellaFatture(tabella)) throw Error("Tabella di fatture sconosciuta: " + tabella);
    // An ID is one line of the note: a line break inside it would make a second record.
    if (id.find_first_of("\r\n") != std::string::npos) throw Error("ID di fattura non valido: " + id);
    const off_t fine = ::lseek(m_fd, 0, SEEK_END);
    if (fine < 0) throw Error("Impossibile leggere " + m_percorso + ": " + std::strerror(errno));
    m_inizioFattura = fine;
    Scrivi("fattura " + tabella + (conScrittura ? " 1 " : " 0 ") + id);
}

void NotaContabilizzazione::AnnullaFattura() {
    if (m_inizioFattura < 0) return;
    // One call: a process killed around it leaves the note with the invoice's lines or without them,
    // and what they name was never committed in either case.
    if (::ftruncate(m_fd, m_inizioFattura) != 0)
        throw Error("Impossibile correggere " + m_percorso + ": " + std::strerror(errno));
    m_inizioFattura = -1;
}

void NotaContabilizzazione::Registrazione(long long codice, const Date &data, long long numero) {
    Scrivi("registrazione " + std::to_string(codice) + " " + data.toIso() + " " + std::to_string(numero));
}

void NotaContabilizzazione::Rata(const std::string &tabellaScadenze, const Date &dataDocumento,
                                 const std::string &numeroDocumento, const std::string &codicePersona,
                                 long long numeroRata) {
    if (!TabellaScadenze(tabellaScadenze)) throw Error("Tabella di scadenze sconosciuta: " + tabellaScadenze);
    Scrivi("rata " + tabellaScadenze + " " + dataDocumento.toIso() + " " + std::to_string(numeroRata) + " " +
           Codifica(numeroDocumento) + " " + Codifica(codicePersona));
}

void NotaContabilizzazione::Chiudi() {
    if (::ftruncate(m_fd, 0) != 0) throw Error("Impossibile svuotare " + m_percorso + ": " + std::strerror(errno));
    m_inizioFattura = -1;
}

EsitoRipristino RipristinaContabilizzazione(TDataModuleBrinaPX &dataModule) {
    EsitoRipristino esito;
    const std::string cartellaPNota = dataModule.CartellaPNota.empty()
                                          ? joinPath(dataModule.TabX().GetV("LavoroDir"), "PNOTA")
                                          : dataModule.CartellaPNota;
    const std::string percorso = NotaContabilizzazione::Percorso(cartellaPNota);
    const Nota nota = LeggiNota(percorso);
    if (!nota.presente) {
        if (fileExists(percorso)) NotaContabilizzazione(cartellaPNota).Chiudi();
        return esito;
    }
    esito.NotaTrovata = true;
    esito.Fatture = static_cast<long long>(nota.fatture.size());

    // The invoices whose write-back was committed are finished; the others are taken back.
    std::vector<const FatturaNota *> daAnnullare;
    {
        firebird::Database &db = dataModule.TabX().IBDatabase1();
        std::optional<firebird::Transaction> tr;
        std::optional<firebird::Query> q;
        for (const FatturaNota &f : nota.fatture) {
            if (f.conScrittura && !f.id.empty() && !f.registrazioni.empty()) {
                if (!tr) {
                    tr.emplace(db, std::vector<firebird::TransactionParam>{
                                       firebird::TransactionParam::ReadCommitted, firebird::TransactionParam::RecVersion,
                                       firebird::TransactionParam::NoWait, firebird::TransactionParam::Read});
                    q.emplace(db, *tr);
                }
                if (ScritturaCommessa(*q, f)) {
                    ++esito.Completate;
                    continue;
                }
            }
            daAnnullare.push_back(&f);
        }
        if (tr && tr->active()) tr->commit();
    }
    if (daAnnullare.empty()) {
        NotaContabilizzazione(cartellaPNota).Chiudi();
        return esito;
    }

    const std::string cartellaPNotaMov = dataModule.CartellaPNotaMov.empty()
                                             ? joinPath(cartellaPNota, "PNOTAMOV")
                                             : dataModule.CartellaPNotaMov;
    tables::Table testate(cartellaPNota, "PNOTA.DB");
    testate.setIndexName("CodiceInterno");
    testate.open();
    tables::Table righe(cartellaPNotaMov, "PNOTAMOV.DB");
    righe.open();
    // Latest first, and for each entry its lines before its header: an undo cut short leaves at worst a
    // header without lines, which the note (still there) has the next start take back.
    for (auto f = daAnnullare.rbegin(); f != daAnnullare.rend(); ++f) {
        for (auto r = (*f)->registrazioni.rbegin(); r != (*f)->registrazioni.rend(); ++r) {
            const Value codice{static_cast<double>(r->codice)};
            if (!testate.findKey({codice})) continue;
            // Only the header this run stored: a code refused as a duplicate belongs to another entry.
            if (testate.fieldByName("DataRegistrazione").asDate() != r->data ||
                std::llround(testate.fieldByName("NRegistrazione").asFloat()) != r->numero)
                continue;
            righe.setRange({codice}, {codice});
            while (!righe.isEmpty()) {
                righe.first();
                righe.deleteRecord();
            }
            testate.deleteRecord();
            esito.Annullate.push_back(r->codice);
        }
    }

    const std::string lavoroDir = dataModule.TabX().GetV("LavoroDir");
    for (const FatturaNota *f : daAnnullare) {
        for (const RataNota &r : f->rate) {
            tables::Table scadenze(joinPath(lavoroDir, r.tabella), r.tabella + ".DB");
            if (r.codiceInterno) scadenze.setIndexName("CodiceInterno");
            scadenze.open();
            const bool trovata =
                r.codiceInterno ? scadenze.findKey({Value{*r.codiceInterno}})
                                : scadenze.findKey({Value{r.dataDocumento}, Value{r.numeroDocumento},
                                                    Value{r.codicePersona}, Value{r.numeroRata}});
            if (!trovata) continue;
            if (scadenze.fieldByName("Contabilizzato").asInteger() == 0) continue;
            scadenze.edit();
            scadenze.fieldByName("Contabilizzato").setInteger(0);
            scadenze.post();
            ++esito.RateRiaperte;
        }
    }
    NotaContabilizzazione(cartellaPNota).Chiudi();
    return esito;
}

} // namespace bpx
