// The data module of a call: auxiliary queries on the company database, the journal counter held in a
// Firebird generator and kept aligned with the local journal, TABX reads and the deletion checks of the
// accounts of customers and suppliers.
#pragma once
#include "platform/firebird/Firebird.h"

#include <memory>
#include <optional>
#include <string>

namespace bpx {

class TTabXForm;

class TDataModuleBrinaPX {
public:
    static constexpr int CodiceProgetto = 503;
    enum class Situazione {
        ContabilizzaFatture = 1, Conto = 2, StRitAc = 3, Libera4 = 4, Libera5 = 5, Rappres = 6, Enasarc = 7,
        // Windows whose place the product did not keep; numbers after its own, so that no row of the
        // host's (4, 5) is ever overwritten.
        GenScad = 8, GenScadCar = 9, ExpMagPXWeb = 10
    };

    explicit TDataModuleBrinaPX(TTabXForm &store);
    ~TDataModuleBrinaPX();
    TDataModuleBrinaPX(const TDataModuleBrinaPX &) = delete;
    TDataModuleBrinaPX &operator=(const TDataModuleBrinaPX &) = delete;

    TTabXForm &TabX() const;
    firebird::Query &QueryAux1();
    firebird::Query &QueryAux2();

    // Local table locations filled by their users; the journal folder defaults to LavoroDir + "PNOTA".
    std::string CartellaPNota;
    std::string CartellaCausali;
    std::string CartellaPNotaMov;

    std::string CodiceInternoPNotaFirebird();
    void ControlloAllineamentoContatorePNota();
    std::string ValoreTabX(const std::string &nome, bool perUtente);

    // Whether a text fits the company database's text column (tabella.colonna, upper-case names): a
    // longer one can match no row, and the engine refuses it as a parameter ("string right
    // truncation"). True for a column that is not text or is not there.
    bool EntraNellaColonna(const std::string &tabella, const std::string &colonna, const std::string &testo);
    // The characters a text column holds; nullopt for a column that is not text or is not there.
    std::optional<int> LunghezzaColonna(const std::string &tabella, const std::string &colonna);

    bool VerificaDelPContiCli(const std::string &codice);
    bool VerificaDelPContiFor(const std::string &codice);

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace bpx
