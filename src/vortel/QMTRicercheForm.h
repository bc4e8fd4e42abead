// The record search window of the sibling library: the rows of one Firebird table (those the request's
// filter lets through), the search fields as columns under their labels, a search by any of those
// fields as the user types, and "&Ritorna" / "Ch&iudi". Modal results as in the main library: 1 chosen,
// 2 closed.
#pragma once
#include "vortel/RichiestaQMT.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

namespace bpx::firebird {
class Database;
}

namespace bpx::vortel {

// What the window shows: the catalogue names of the fields read (the search fields first, in the
// request's order, then the other fields the search needs), and the rows as text.
struct DatiRicerca {
    std::string tabella;
    std::vector<std::string> campi;
    std::size_t campiVisibili = 0;
    std::vector<std::vector<QString>> righe;
    int colonna(const std::string &campo) const;   // -1 when not read
};

// Checks the table and every field named by the request against the catalogue of db, runs the filter
// query in a read-only transaction and reads the rows that pass it, ordered by the first search field.
// Throws ErroreRichiesta for a table or field the database does not have, DatabaseError for the rest.
DatiRicerca LeggiDatiRicerca(firebird::Database &db, const RichiestaQMT &richiesta);

class TQMTRicercheForm : public QDialog {
public:
    TQMTRicercheForm(QWidget *owner, const RichiestaQMT &richiesta, DatiRicerca dati);
    ~TQMTRicercheForm() override;

    // Value of the first returned field in the current row; empty when no row is current.
    std::string CodiceScelto() const;
    bool RigaCorrente() const;

    void ButtonRitornaClick();
    void ButtonChiudiClick();
    void reject() override;   // title bar, Escape: as "Ch&iudi"

private:
    void costruisci();
    void Cerca();
    void Posiziona(const Posizionamento &p);
    void aggiornaContatore();

    RichiestaQMT m_richiesta;
    DatiRicerca m_dati;
    QSortFilterProxyModel *m_filtro = nullptr;
    QTableView *m_griglia = nullptr;
    QComboBox *m_campoRicerca = nullptr;
    QLineEdit *m_testoRicerca = nullptr;
    QLabel *m_numeroRecord = nullptr;
};

// The result of one search.
struct EsitoRicerca {
    int risultato = 2;    // 1 chosen, 2 closed without a choice
    std::string codice;   // the chosen record's returned field (UTF-8)
};

// The whole search for a user: request read and checked, the user's company database connected
// (parameter "Archivio"), window shown modally over owner. A headless platform with no script to drive
// the window fails at once (Error) instead of waiting for a click that cannot come.
EsitoRicerca RicercaQMT(std::uint32_t utente, QWidget *owner, const std::string &richiesta);

} // namespace bpx::vortel
