/*
 * Builds the dialog that shows the batch instalment check's result: a caption, a read-only memo
 * with one anomaly per line, and a Close button that accepts the dialog.
 */
#include "posting/MemoScadForm.h"

#include "platform/ui/WindowPlace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx {

TMemoScadForm::TMemoScadForm(const std::vector<std::string> &anomalie, QWidget *owner) : QDialog(owner) {
    setObjectName("MemoScadForm");
    setWindowTitle("Esito controllo scadenze");
    resize(560, 360);
    auto *l = new QVBoxLayout(this);
    auto *etichetta = new QLabel("Anomalie rilevate:", this);
    etichetta->setObjectName("Label1");
    l->addWidget(etichetta);
    m_memoAnomalie = new QPlainTextEdit(this);
    m_memoAnomalie->setObjectName("MemoAnomalie");
    m_memoAnomalie->setReadOnly(true);
    QStringList righe;
    for (const std::string &r : anomalie) righe << QString::fromStdString(r);
    // Joined with newlines, so an empty list leaves the memo empty and Testo returns the anomalies
    // in their original order.
    m_memoAnomalie->setPlainText(righe.join('\n'));
    // Stretch factor 1: the memo takes any extra height when the dialog is resized.
    l->addWidget(m_memoAnomalie, 1);
    auto *fondo = new QHBoxLayout();
    fondo->addStretch(1);
    auto *chiudi = new QPushButton("&Chiudi", this);
    chiudi->setObjectName("ButtonChiudi");
    // Kept off auto-default, so focus alone never makes Close the dialog's default button.
    chiudi->setAutoDefault(false);
    fondo->addWidget(chiudi);
    l->addLayout(fondo);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    ui::centreOnScreen(this);
}

std::string TMemoScadForm::Testo() const { return m_memoAnomalie->toPlainText().toStdString(); }

} // namespace bpx
