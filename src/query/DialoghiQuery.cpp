// The query window's date and condition dialogs; both give the product's modal results (1 OK, 2 Annulla).
#include "query/DialoghiQuery.h"

#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

// Builds a right-aligned row, with a stretch ahead of OK and then Annulla, and appends it to the
// dialog's layout. Only Annulla gets the "Cancel" role name. Neither button is connected here:
// each dialog wires them to its own Conferma, Annulla or check.
PulsantiOkAnnulla AggiungiPulsantiOkAnnulla(QWidget *dialogo, QBoxLayout *layout) {
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    auto *ok = new QPushButton("OK", dialogo);
    ok->setObjectName("OKBtn");
    auto *annulla = new QPushButton("Annulla", dialogo);
    annulla->setObjectName("CancelBtn");
    ui::setRoleName(annulla, "Cancel");
    fondo->addWidget(ok);
    fondo->addWidget(annulla);
    layout->addLayout(fondo);
    return {ok, annulla};
}

int DialogoQuery::exec() {
    // Starts from 2 on every run, so Esc or closing the window through its frame reports 2. Only
    // Conferma turns the value into 1; the QDialog's own result code is ignored.
    m_risultato = 2;
    QDialog::exec();
    return m_risultato;
}

void DialogoQuery::Conferma() {
    // The value is set before accept(), which ends the modal loop that exec() is waiting on.
    m_risultato = 1;
    accept();
}

void DialogoQuery::Annulla() {
    m_risultato = 2;
    reject();
}

QPushButton *Pulsante(QWidget *parent, const char *nome, const char *testo) {
    // The label is read as UTF-8, so accented captions keep their letters.
    auto *b = new QPushButton(QString::fromUtf8(testo), parent);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

TAraDataForm::TAraDataForm(QWidget *parent) : AraInDialog("TAraDataForm", "Inserisci la data:", parent) {
    // Ten characters fit a date typed as two digits for the day, two for the month and four for
    // the year, with two slashes.
    m_edit1->setMaxLength(10);
    m_edit1->setPlaceholderText("gg/mm/aaaa");
    arrange({m_edit1});
}

TEditCondForm::TEditCondForm(QWidget *parent) : DialogoQuery(parent) {
    setObjectName("EditCondForm");
    setWindowTitle("Editor condizione");
    resize(520, 260);
    auto *layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("MemoCondizione");
    layout->addWidget(m_memo, 1);
    // the memo holds at most kLunghezzaMassima characters, as the product's did
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // Typed or pasted text beyond the limit is cut back at once. The setPlainText call fires
        // textChanged again, but the text then fits, so the handler stops there.
        const QString testo = m_memo->toPlainText();
        if (testo.size() > kLunghezzaMassima) m_memo->setPlainText(testo.left(kLunghezzaMassima));
    });
    const auto [ok, annulla] = AggiungiPulsantiOkAnnulla(this, layout);
    connect(ok, &QPushButton::clicked, this, &DialogoQuery::Conferma);
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
}

void TEditCondForm::setCondizione(const std::string &testo) { m_memo->setPlainText(QString::fromStdString(testo)); }

std::string TEditCondForm::condizione() const {
    QString testo = m_memo->toPlainText();
    // Lines are joined with no separator, so "A\nB" comes back as "AB".
    testo.remove(QChar('\r'));
    testo.remove(QChar('\n'));
    return testo.toStdString();
}

} // namespace bpx::query
