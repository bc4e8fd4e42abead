// "Export OnLine Magazzino": the window that checks the web settings and publishes the warehouse on
// the web site (PubblicazioneMagazzino does the work). Modeless; while a publication runs the window
// keeps answering (log, progress) but its buttons wait, and closing it abandons the transfer and
// closes the window when the run has stopped.
#pragma once
#include <QWidget>

#include <memory>

class QCloseEvent;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace bpx {

class TDataModuleBrinaPX;
class PubblicazioneMagazzino;

class TExpMagPXWebForm : public QWidget {
    Q_OBJECT
public:
    TExpMagPXWebForm(TDataModuleBrinaPX &dataModule, QWidget *parent = nullptr);
    ~TExpMagPXWebForm() override;

    void ButtonVerificaClick();
    void ButtonPubblicaClick();
    bool InPubblicazione() const { return m_pubblicazione != nullptr; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TDataModuleBrinaPX &m_dataModule;
    PubblicazioneMagazzino *m_pubblicazione = nullptr;
    bool m_chiusuraRichiesta = false;
    bool m_chiusa = false;   // its place was saved
    QPushButton *m_buttonVerifica = nullptr;
    QPushButton *m_buttonPubblica = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QProgressBar *m_progresso = nullptr;
};

} // namespace bpx
