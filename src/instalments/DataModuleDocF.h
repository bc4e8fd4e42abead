// TDataModuleDocF, the document data module: recomputes and stores the VAT slots and totals of a sales
// invoice (after its bank charges changed), and gives the amount to be paid of a customer or supplier order.
// Created for one operation; its creation creates the warehouse module TDataModuleMagF too.
#pragma once
#include "instalments/TotaliDocumento.h"
#include "platform/firebird/Firebird.h"

#include <map>
#include <memory>
#include <string>

namespace bpx {

class TTabXForm;
class TDataModuleMagF;

class TDataModuleDocF {
public:
    explicit TDataModuleDocF(TTabXForm &store);
    ~TDataModuleDocF();
    TDataModuleDocF(const TDataModuleDocF &) = delete;
    TDataModuleDocF &operator=(const TDataModuleDocF &) = delete;

    // Recomputes and stores the totals of the sales invoice with that ID in the company database's main
    // transaction, committed (retaining) when commit is set. False, after telling the user, when the
    // invoice has more than five VAT codes or the update failed (the statement is kept in "errore.sql").
    bool CalcolaImportiTotaliFattura(const std::string &id, bool commit);

    // Amount to be paid of the order with that ID, rounded to cents.
    double CalcolaTotaleDaPagareOrdC(const std::string &id);
    double CalcolaTotaleDaPagareOrdF(const std::string &id);

    TDataModuleMagF &DataModuleMagF();
    firebird::Transaction &IBTransaction2();

    // The user's last document lines and the default document type of each (never used by the totals).
    std::map<std::string, std::string> UltimeLinee;
    std::map<std::string, std::string> TipoDocDefault;
    std::map<std::string, std::string> Impostazioni;

    struct Impl;
private:
    double totaleDaPagareOrdine(const char *testata, const char *righe, const std::string &id);
    std::unique_ptr<Impl> d;
};

} // namespace bpx
