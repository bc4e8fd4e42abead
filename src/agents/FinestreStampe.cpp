/*
 * Builds the buttons and fields of the letter windows and their dialogs and contains their errors.
 * Bottone names a button and optionally places it in a row. Comando and BottoniOkCancel wire
 * buttons on top of it. EseguiAzione and InserisciRigaNuova catch exceptions so they end in an
 * error box rather than escaping the Qt slot.
 */
#include "agents/FinestreStampe.h"

#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace bpx {

QLineEdit *CampoTesto(QWidget *padre, const char *nome, int lunghezzaMassima) {
    auto *campo = new QLineEdit(padre);
    campo->setObjectName(nome);
    // A length of 0 or less leaves the field's default maximum.
    if (lunghezzaMassima > 0) campo->setMaxLength(lunghezzaMassima);
    return campo;
}

QPushButton *Bottone(QWidget *padre, const char *nome, const char *testo, QBoxLayout *riga) {
    auto *bottone = new QPushButton(QString::fromUtf8(testo), padre);
    bottone->setObjectName(nome);
    // With autoDefault off, Enter in a field presses only a button explicitly made default, such
    // as "OK".
    bottone->setAutoDefault(false);
    if (riga) riga->addWidget(bottone);
    return bottone;
}

QPushButton *Comando(QWidget *padre, const char *nome, const char *testo, QBoxLayout *riga,
                     std::function<void()> azione) {
    QPushButton *bottone = Bottone(padre, nome, testo, riga);
    // The action is moved into the lambda, so each click runs its own copy through EseguiAzione.
    QObject::connect(bottone, &QPushButton::clicked, padre, [azione = std::move(azione)] { EseguiAzione(azione); });
    return bottone;
}

QHBoxLayout *BottoniOkCancel(QDialog *dialogo) {
    auto *riga = new QHBoxLayout;
    riga->addStretch();
    QPushButton *ok = Bottone(dialogo, "ButtonOk", "OK", riga);
    // Being the default, "OK" accepts the dialog when Enter is pressed.
    ok->setDefault(true);
    ui::setRoleName(ok, "OK");
    QPushButton *annulla = Bottone(dialogo, "ButtonCancel", "Cancel", riga);
    ui::setRoleName(annulla, "Cancel");
    QObject::connect(ok, &QPushButton::clicked, dialogo, &QDialog::accept);
    QObject::connect(annulla, &QPushButton::clicked, dialogo, &QDialog::reject);
    return riga;
}

// A std::exception shows its own text; anything else shows a generic message. Either way the error
// is shown and execution goes on after the call.
void EseguiAzione(const std::function<void()> &azione) {
    try {
        azione();
    } catch (const std::exception &e) {
        ui::showError(e.what());
    } catch (...) {
        ui::showError("Errore non previsto");
    }
}

// Only std::exception is caught here, and its text is replaced by the fixed message. Other
// exceptions go on to the caller.
void InserisciRigaNuova(const std::function<void()> &inserisci) {
    try {
        inserisci();
    } catch (const std::exception &) {
        ui::showError("Errore assegnazione dati: rieseguire l'operazione di inserimento nuova riga!");
    }
}

} // namespace bpx
