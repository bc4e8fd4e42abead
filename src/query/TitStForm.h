// The print options of the query window (caption "Dialog"): title, default notes, the print kind,
// page numbers, memos in full, orientation, lines per page, the report file, and the fonts. The
// settings live in corvale.ini beside the program, in the company's section.
#pragma once
#include "query/DialoghiQuery.h"
#include "query/CreaFileLST.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace bpx::query {

enum class TipoStampa { Avanzata = 0, Semplice = 1, Testo = 2 };

// The settings of corvale.ini the dialog loads and stores.
struct ImpostazioniStampa {
    int righePerPagina = 50;
    std::string nomeReport;
    std::string noteDefault;
    bool memoEstesi = false;
    TipoStampa tipo = TipoStampa::Avanzata;
    bool orizzontale = false;

    static ImpostazioniStampa Leggi(const std::string &binDir, const std::string &ditta);
    void Scrivi(const std::string &binDir, const std::string &ditta) const;
};

class TTitStForm : public DialogoQuery {
public:
    TTitStForm(QWidget *owner, const std::string &ditta, const std::string &binDir, const std::string &titolo);

    // The query window's hooks: any change that shapes the advanced layout, and "Edita report".
    std::function<void()> modificaLayout;
    std::function<void()> editaReport;

    ImpostazioniStampa impostazioni() const;   // as the controls stand
    std::string titolo() const;
    std::string note() const;
    bool numeraPagine() const;
    QFont fontDialogo;   // the font dialog's font (Arial 10)
    QFont fontLayout;    // the layout font (Arial 8)
    QColor coloreLayout;

    void TipoClick(TipoStampa tipo);
    void ButtonSfogliaClick();
    void ButtonFontClick();
    void ButtonOKClick();

private:
    std::string m_ditta, m_binDir;
    TipoStampa m_tipo = TipoStampa::Avanzata;
    QLineEdit *m_titolo = nullptr, *m_note = nullptr, *m_righe = nullptr, *m_report = nullptr;
    QCheckBox *m_numera = nullptr, *m_memo = nullptr;
    QRadioButton *m_tipi[3] = {};
    QRadioButton *m_verticale = nullptr, *m_orizzontale = nullptr;
    QWidget *m_orientamento = nullptr, *m_rigaRighe = nullptr;
    QPushButton *m_font = nullptr, *m_edita = nullptr;
};

// The print font of the layout from a Qt font and colour.
FontStampa FontDaQt(const QFont &font, const QColor &colore);

} // namespace bpx::query
