// TDataModuleMagF, the warehouse data module: the connections and settings on which article prices and
// stock quantities are computed. Created with the document data module, which owns it; its construction
// prepares its own transaction and queries and loads the warehouse settings, and fails with a conversion
// error when a numeric or Boolean setting is not one.
#pragma once
#include "platform/firebird/Firebird.h"

#include <memory>
#include <string>

namespace bpx {

class TTabXForm;

class TDataModuleMagF {
public:
    explicit TDataModuleMagF(TTabXForm &store);
    ~TDataModuleMagF();
    TDataModuleMagF(const TDataModuleMagF &) = delete;
    TDataModuleMagF &operator=(const TDataModuleMagF &) = delete;

    // Article field the article images are linked to.
    enum class ImmaginiCollegate {
        Codice = 0, Codice2 = 1, Codice3 = 2, Classificazione1 = 3, Classificazione2 = 4, Classificazione3 = 5,
        Classificazione4 = 6, Classificazione5 = 7, Classificazione6 = 8, ImmagineLibera = 9
    };

    std::string MagazzinoCorrente;
    std::string IDAperturaCorrente;
    int Decimali = 2;
    int DecimaliImportiTot = 2;
    std::string DataIniArrotondTestoDoc;
    std::string ModelloPersonalizzazioni;
    bool SommaPrecarichi = false;
    bool SommaOrdF = false;
    bool SottraiPrescarichi = false;
    bool SottraiOrdC = false;
    bool SottraiDifettosi = false;
    ImmaginiCollegate ImmaginiCollegateA = ImmaginiCollegate::Codice;
    std::string FormatoVisualizzazione;   // ",0." and Decimali zeros
    std::string FormatoModifica;          // "0." and Decimali "#"

    firebird::Transaction &IBTransaction2();
    firebird::Query &QueryAux1();      // on the main transaction
    firebird::Query &QueryAux2();      // on the module's own transaction
    firebird::Query &QueryListino();   // on the second database component, never opened here
    firebird::Query &StoredProc();     // on the module's own transaction

    // How the settings read their texts (exposed for the tests of their rules).
    static int LeggiIntero(const std::string &nome, const std::string &testo, int predefinito);
    static bool LeggiBooleano(const std::string &nome, const std::string &testo);
    static ImmaginiCollegate LeggiImmaginiCollegate(const std::string &testo);

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace bpx
