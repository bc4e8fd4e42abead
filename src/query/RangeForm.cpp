/*
 * Collects the two bounds of a range condition and checks them on OK before confirming. Date
 * bounds are reformatted when editing ends. TestoRange then turns a field and the bounds from da()
 * and a() into the condition text. Either bound may be left empty, in both modes.
 */
#include "query/RangeForm.h"
#include "query/DialoghiQuery.h"

#include "common/Date.h"
#include "common/ItalianFormat.h"
#include "platform/ui/Dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

TRangeForm::TRangeForm(QWidget *parent, const std::string &ditta, bool data) : DialogoQuery(parent), m_data(data) {
    setObjectName("RangeForm");
    setWindowTitle(QString::fromStdString("Range Valori - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Inserisci i valori dell' intervallo", this));
    auto *griglia = new QGridLayout;
    m_edit1 = new QLineEdit(this);
    m_edit1->setObjectName("Edit1");
    m_edit2 = new QLineEdit(this);
    m_edit2->setObjectName("Edit2");
    if (data) {
        for (QLineEdit *e : {m_edit1, m_edit2}) {
            e->setMaxLength(10);
            e->setPlaceholderText("gg/mm/aaaa");
            connect(e, &QLineEdit::editingFinished, this, [this, e] { Riformatta(e); });
        }
    }
    griglia->addWidget(new QLabel("iniziale:", this), 0, 0);
    griglia->addWidget(m_edit1, 0, 1);
    griglia->addWidget(new QLabel("finale  :", this), 1, 0);
    griglia->addWidget(m_edit2, 1, 1);
    layout->addLayout(griglia);
    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);
    connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
    m_edit1->setFocus();
}

void TRangeForm::Riformatta(QLineEdit *edit) {
    // Text that does not parse as a date is left exactly as typed; only a parsed date is rewritten
    // in the standard form.
    if (const std::optional<Date> d = parseDate(edit->text().trimmed().toStdString()))
        edit->setText(QString::fromStdString(formatDate(*d)));
}

std::string TRangeForm::da() const { return m_edit1->text().trimmed().toStdString(); }
std::string TRangeForm::a() const { return m_edit2->text().trimmed().toStdString(); }

bool TRangeForm::OKClick() {
    bool valido = true;
    if (m_data) {
        for (QLineEdit *e : {m_edit1, m_edit2}) {
            // An empty date bound is skipped, so it neither fails the check nor gets reformatted.
            if (e->text().trimmed().isEmpty()) continue;
            Riformatta(e);
            // Each non-empty bound is reformatted first and must then still parse; a single
            // failure makes the whole range invalid.
            valido = valido && parseDate(e->text().trimmed().toStdString()).has_value();
        }
    } else if (!da().empty() && !a().empty()) {
        // compared as texts, character by character, as the dialog always did: 9 comes after 10
        valido = da() <= a();
    }
    // For an invalid range the dialog shows a warning and then closes as cancelled; it is not left
    // open for correction.
    if (!valido) {
        ui::showWarning(kRangeErrato);
        Annulla();
        return false;
    }
    Conferma();
    return true;
}

std::string TestoRange(const std::string &campo, const std::string &da, const std::string &a, bool numerico) {
    const std::string apri = numerico ? "" : "'";
    std::string testo;
    // For field Importo with bounds "10" and empty, numeric, the result is "(Importo>=10)". With
    // "5" and "9" as text, the halves join with no blanks: "(Importo>='5')AND(Importo<='9')".
    if (!da.empty()) testo = "(" + campo + ">=" + apri + da + apri + ")";
    if (!da.empty() && !a.empty()) testo += "AND";
    if (!a.empty()) testo += "(" + campo + "<=" + apri + a + apri + ")";
    return testo;
}

} // namespace bpx::query
