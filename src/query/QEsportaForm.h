// Export of the query answer: the dialog TQEsportaForm (format, file, directory, separator, fixed
// widths, extended memos) and the writers behind it. The text file is the query window's own layout;
// "Tabella Paradox", "Tabella DBF" and "Excel" copy every column of the answer, hidden ones too.
#pragma once
#include "query/DialoghiQuery.h"
#include "query/FunzQuerForm.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace bpx::query {

// What the dialog hands back on OK.
struct SceltaEsporta {
    std::string percorso;          // directory + file name
    std::string separatore;
    std::string formato;           // "Testo", "Paradox", "DBF", "Excel"
    std::string memoEstesi;        // "Si" / "No"
    bool lunghezzaFissa = false;
};

class TQEsportaForm : public DialogoQuery {
public:
    static constexpr int kLunghezzaNomeFile = 12;

    // binDir: where the settings file corvale.ini lies; tempDir: the directory offered.
    TQEsportaForm(QWidget *owner, const std::string &ditta, const std::string &binDir, const std::string &tempDir,
                  const std::string &separatore, const std::string &nomeFile);
    const SceltaEsporta &scelta() const { return m_scelta; }

    void RadioFormatoClick(int formato);     // 0 text, 1 Paradox, 2 DBF, 3 Excel
    void CheckFissaClick();
    void ButtonSelezPercorsoClick();
    void ButtonOKClick();

private:
    std::string m_ditta, m_binDir, m_nomeTesto;
    SceltaEsporta m_scelta;
    int m_formato = 0;
    QLineEdit *m_nomeFile = nullptr;
    QLineEdit *m_percorso = nullptr;
    QLineEdit *m_separatore = nullptr;
    QCheckBox *m_fissa = nullptr;
    QCheckBox *m_memo = nullptr;
    QWidget *m_soloTesto = nullptr;
};

// The text export: header of field names, then each answer row (wrapped memos on further lines),
// every value followed by the separator; Windows-1252 with CR LF, as the product's files. Throws
// bpx::Error when the file cannot be written (what was written stays).
void EsportaTesto(const TFunzQuerForm &motore, const SceltaEsporta &scelta);
// The whole export of a choice: the file written and the message of its format shown.
void EseguiEsporta(TFunzQuerForm &motore, const SceltaEsporta &scelta);

} // namespace bpx::query
