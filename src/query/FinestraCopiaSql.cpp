// The engine's one visible use: the built statement in a memo, "OK" copies it to the clipboard.
#include "query/FunzQuerForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace bpx::query {

void MostraSqlPerCopia(const std::string &testo, QWidget *parent) {
    // The dialog lives on the stack and exec() blocks until it is closed, so the lambda's
    // reference to it stays valid. Closing without OK leaves the clipboard untouched. The memo's
    // current text is what gets copied, so any edits made in it are copied as well.
    QDialog finestra(parent);
    finestra.setObjectName("FunzQuerForm");
    finestra.setWindowTitle(TFunzQuerForm::kCaption);
    finestra.resize(600, 400);
    auto *layout = new QVBoxLayout(&finestra);
    auto *memo = new QPlainTextEdit(&finestra);
    memo->setObjectName("MemoPerClipboard");
    memo->setPlainText(QString::fromStdString(testo));
    layout->addWidget(memo, 1);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    auto *ok = new QPushButton("OK", &finestra);
    ok->setObjectName("ButtonOK");
    fondo->addWidget(ok);
    layout->addLayout(fondo);
    QObject::connect(ok, &QPushButton::clicked, &finestra, [&] {
        memo->selectAll();
        QApplication::clipboard()->setText(memo->toPlainText());
        finestra.accept();
    });
    finestra.exec();
}

} // namespace bpx::query
