// The list of invoices to post: the batch analysis writes it, the posting run reads it and never writes
// into it. One local table per mode under the temporary folder (ELABORAZ\CONTFT\ContFt.DB for sales,
// ELABORAZ\CONTFCAR\ContFCar.DB for purchases), shared through the free-table rule, so a window may be
// handed a numbered copy (ContFt01.DB): always ask the cursor for its file name, never rebuild it.
// A record with an empty Status is postable; "Errore" marks one the analysis refused.
#pragma once
#include "platform/tables/Table.h"

#include <string>

namespace bpx {

// What the batch window does with the listed invoices (its radio group "Tipo Contabilizzazione").
enum class TipoContabilizzazione {
    FattureEdEffetti = 0,   // the invoice entry, then its bills
    SoloFatture = 1,        // the invoice entry only
    SoloEffetti = 2,        // the bills only, for posted or unposted invoices alike
};

// The window's settings the analysis and the run share.
struct ParametriContabilizzazione {
    bool Acquisti = false;                    // purchase invoices (FATTURECAR) instead of sales (FATTURE)
    std::string Linea;                        // invoice series, LINEE.NOME
    TipoContabilizzazione Tipo = TipoContabilizzazione::FattureEdEffetti;
    bool EscludiControlloTotaleRate = false;  // only meaningful with SoloFatture
    bool FiltroRicezione = false;             // purchases: the date range is on RECEPTION_TIME
};

namespace lista_fatture {

inline constexpr const char *kCartellaVendite = "ELABORAZ\\CONTFT";
inline constexpr const char *kFileVendite = "ContFt.DB";
inline constexpr const char *kCartellaAcquisti = "ELABORAZ\\CONTFCAR";
inline constexpr const char *kFileAcquisti = "ContFCar.DB";

inline constexpr const char *kDataDocumento = "DataDocumento";
inline constexpr const char *kNDocumento = "NDocumento";
inline constexpr const char *kReceptionTime = "ReceptionTime";   // purchases only
inline constexpr const char *kStatus = "Status";
inline constexpr const char *kTipoDocumento = "TipoDocumento";
inline constexpr const char *kCodicePersona = "CodicePersona";
inline constexpr const char *kRagSoc = "RagSoc";
inline constexpr const char *kCausale1 = "Causale1";
inline constexpr const char *kCausale2 = "Causale2";
inline constexpr const char *kTotaleDaPagare = "TotaleDaPagare";
inline constexpr const char *kTotaleRate = "TotaleRate";

inline constexpr const char *kStatusErrore = "Errore";
inline constexpr const char *kIndiceRicezione = "ReceptionTime";  // secondary index of the purchase list

inline const char *Cartella(bool acquisti) { return acquisti ? kCartellaAcquisti : kCartellaVendite; }
inline const char *NomeFile(bool acquisti) { return acquisti ? kFileAcquisti : kFileVendite; }

// Structure of the list: fields in this order, primary index on DataDocumento;NDocumento. Two suppliers
// may send invoices of the same number on the same day, so the purchase list's key also holds the
// supplier (its order stays date, number).
inline tables::TableDef Struttura(bool acquisti) {
    using tables::FieldType;
    tables::TableDef d;
    d.fields.push_back({kDataDocumento, FieldType::Date, 0, false});
    // As wide as the invoices' own NDOCUMENTO: a longer number would not fit and stop the analysis.
    d.fields.push_back({kNDocumento, FieldType::String, 15, false});
    if (acquisti)
        d.fields.push_back({kReceptionTime, FieldType::DateTime, 0, false});
    d.fields.push_back({kStatus, FieldType::String, 10, false});
    d.fields.push_back({kTipoDocumento, FieldType::String, 10, false});
    d.fields.push_back({kCodicePersona, FieldType::String, 10, false});
    d.fields.push_back({kRagSoc, FieldType::String, 20, false});
    d.fields.push_back({kCausale1, FieldType::SmallInt, 0, false});
    d.fields.push_back({kCausale2, FieldType::SmallInt, 0, false});
    d.fields.push_back({kTotaleDaPagare, FieldType::Float, 0, false});
    d.fields.push_back({kTotaleRate, FieldType::Float, 0, false});
    d.primaryKey = {kDataDocumento, kNDocumento};
    if (acquisti)
        d.primaryKey.push_back(kCodicePersona);
    if (acquisti)
        d.indexes.push_back({kIndiceRicezione, {kReceptionTime}, false, false, false});
    return d;
}

} // namespace lista_fatture
} // namespace bpx
