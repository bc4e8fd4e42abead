// The small grids of the query tool's dialogs: rows shown as they are in the dialog's working table,
// never edited in place; F3 or a double click toggles the row under the cursor.
#pragma once
#include <QColor>
#include <QKeyEvent>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace bpx::query {

class GrigliaSemplice : public QTableWidget {
public:
    GrigliaSemplice(QWidget *parent, const char *nome, const std::vector<std::string> &titoli)
        : QTableWidget(parent) {
        setObjectName(nome);
        setColumnCount(static_cast<int>(titoli.size()));
        QStringList t;
        for (const std::string &s : titoli) t << QString::fromStdString(s);
        setHorizontalHeaderLabels(t);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        connect(this, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
            if (scambia) scambia(r);
        });
    }
    std::function<void(int riga)> scambia;
    std::function<bool(int tasto)> altroTasto;   // other keys (Qt::Key_...); true when handled

    // Shows the rows; `sfondo` gives each row's colour (invalid: the normal one).
    void Mostra(const std::vector<std::vector<std::string>> &righe, const std::function<QColor(int)> &sfondo = {}) {
        const int corrente = currentRow();
        setRowCount(static_cast<int>(righe.size()));
        for (int r = 0; r < rowCount(); ++r) {
            const QColor colore = sfondo ? sfondo(r) : QColor();
            for (int c = 0; c < columnCount(); ++c) {
                const auto &riga = righe[static_cast<size_t>(r)];
                auto *cella = new QTableWidgetItem(QString::fromStdString(c < static_cast<int>(riga.size()) ? riga[static_cast<size_t>(c)] : ""));
                if (colore.isValid()) cella->setBackground(colore);
                setItem(r, c, cella);
            }
        }
        if (rowCount() > 0) setCurrentCell(std::clamp(corrente, 0, rowCount() - 1), 0);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_F3 && scambia) {
            if (currentRow() >= 0) scambia(currentRow());
            event->accept();
            return;
        }
        if (altroTasto && altroTasto(event->key())) {
            event->accept();
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

} // namespace bpx::query
