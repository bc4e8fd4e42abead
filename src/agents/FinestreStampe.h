// Small pieces the letter windows and their dialogs are built from: named edits and buttons, the OK /
// Cancel row, centring, and the guard that turns an error escaping a button's action into the
// window's error box instead of letting it leave the event loop.
#pragma once
#include <functional>
#include <string>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace bpx {

QLineEdit *CampoTesto(QWidget *padre, const char *nome, int lunghezzaMassima);
// A button; added to riga when given.
QPushButton *Bottone(QWidget *padre, const char *nome, const char *testo, QBoxLayout *riga = nullptr);
// A command button: its action runs through EseguiAzione, so that its errors go to an error box.
QPushButton *Comando(QWidget *padre, const char *nome, const char *testo, QBoxLayout *riga,
                     std::function<void()> azione);
// "OK" (default, accepts) and "Cancel" (rejects), right-aligned.
QHBoxLayout *BottoniOkCancel(QDialog *dialogo);
// Runs the action; an error it raises is shown in an error box with its text.
void EseguiAzione(const std::function<void()> &azione);
// Appends the row typed in a new-row dialog; a value that does not fit (or a key already there) is
// reported with the product's message, and no row is left.
void InserisciRigaNuova(const std::function<void()> &inserisci);

} // namespace bpx
