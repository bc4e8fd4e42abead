// The widget drivers of the automation runner. A control is found by objectName among the controls of
// the target window (a visible one before a hidden one of the same name), or by caption with or without
// '&'; what a step does to it is what the user's mouse or keyboard would do, with the signals that the
// windows listen to.
#include "platform/ui/WidgetDrivers.h"

#include "platform/ui/AutomationInternal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

namespace bpx::ui::internal {

void stepFails(const std::string &message) { throw StepFailure{message}; }

namespace {

// Captions are compared as the user reads them: "&Ritorna" is "Ritorna", "&&" is one '&'.
QString withoutMnemonic(const QString &caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

bool sameCaption(const QString &caption, const QString &wanted) {
    return caption == wanted || withoutMnemonic(caption) == withoutMnemonic(wanted);
}

// ----- finding controls -----

std::string windowName(QWidget *win) { return "\"" + ss(win->windowTitle()) + "\""; }

QList<QWidget *> controlsOf(QWidget *win) {
    QList<QWidget *> out;
    for (QWidget *w : win->findChildren<QWidget *>()) {
        if (w->window() == win) out << w;
    }
    return out;
}

QWidget *controlByName(QWidget *win, const QString &name) {
    QWidget *hidden = nullptr;
    for (QWidget *w : controlsOf(win)) {
        if (w->objectName() != name) continue;
        if (w->isVisibleTo(win)) return w;
        if (!hidden) hidden = w;
    }
    return hidden;
}

void usable(QWidget *win, QWidget *w, const std::string &name) {
    if (!w->isVisibleTo(win)) stepFails("il controllo " + name + " è nascosto");
    if (!w->isEnabled()) stepFails("il controllo " + name + " è disattivato");
}

QWidget *needControl(QWidget *win, const std::string &name) {
    QWidget *w = controlByName(win, qs(name));
    if (!w) stepFails("nessun controllo " + name + " nella finestra " + windowName(win));
    usable(win, w, name);
    return w;
}

// The index of the item the user means: the exact text, then the caption without '&', then the first
// item that starts with the text in any case; -1 when none.
int matchItem(const QStringList &items, const QString &wanted) {
    for (int i = 0; i < items.size(); ++i) {
        if (items[i] == wanted) return i;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (sameCaption(items[i], wanted)) return i;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].startsWith(wanted, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

// ----- click -----

// A button of the window by caption or by English role name; a hidden one is only reported when no
// visible one matches.
bool clickByCaption(QWidget *win, const ScriptStep &s) {
    const QString wanted = qs(s.name);
    QAbstractButton *hidden = nullptr;
    for (QWidget *w : controlsOf(win)) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || !(sameCaption(button->text(), wanted) ||
                         button->property(kRoleName).toString() == wanted))
            continue;
        if (!button->isVisibleTo(win)) {
            if (!hidden) hidden = button;
            continue;
        }
        usable(win, button, s.name);
        button->click();
        return true;
    }
    if (hidden) usable(win, hidden, s.name);
    return false;
}

// A command of the window (a toolbar's or a shortcut's action) by objectName or caption.
bool triggerWindowAction(QWidget *win, const ScriptStep &s) {
    const QString wanted = qs(s.name);
    for (QAction *action : win->findChildren<QAction *>()) {
        auto *owner = qobject_cast<QWidget *>(action->parent());
        if (owner && owner->window() != win) continue;
        if (action->objectName() != wanted && !sameCaption(action->text(), wanted)) continue;
        if (!action->isEnabled()) stepFails("il comando " + s.name + " è disattivato");
        action->trigger();
        return true;
    }
    return false;
}

void click(QWidget *win, const ScriptStep &s) {
    if (QWidget *w = controlByName(win, qs(s.name))) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button) stepFails(s.name + " non è un pulsante");
        usable(win, button, s.name);
        button->click();
        return;
    }
    if (clickByCaption(win, s) || triggerWindowAction(win, s)) return;
    stepFails("nessun pulsante " + s.name + " nella finestra " + windowName(win));
}

// ----- menus -----

// The entry of a menu, searched through its submenus at any depth in menu order.
QAction *menuEntry(const QList<QAction *> &actions, const QString &wanted) {
    for (QAction *action : actions) {
        if (action->isSeparator()) continue;
        if (action->objectName() == wanted || sameCaption(action->text(), wanted)) return action;
        if (QMenu *submenu = action->menu())
            if (QAction *found = menuEntry(submenu->actions(), wanted)) return found;
    }
    return nullptr;
}

void menu(QWidget *win, const ScriptStep &s) {
    const QString wanted = qs(s.name);
    for (QMenuBar *bar : win->findChildren<QMenuBar *>()) {
        if (bar->window() != win) continue;
        QAction *action = menuEntry(bar->actions(), wanted);
        if (!action) continue;
        if (action->menu()) stepFails(s.name + " è un menu, non una delle sue voci");
        if (!action->isEnabled()) stepFails("la voce di menu " + s.name + " è disattivata");
        action->trigger();
        return;
    }
    stepFails("nessuna voce di menu " + s.name + " nella finestra " + windowName(win));
}

void triggerPopupEntry(QAction *action, const ScriptStep &s) {
    if (!action) stepFails("nessuna voce " + s.text + " nel menu contestuale di " + s.name);
    if (action->menu()) stepFails(s.text + " è un menu, non una delle sue voci");
    if (!action->isEnabled()) stepFails("la voce di menu contestuale " + s.text + " è disattivata");
    action->trigger();
}

QList<QMenu *> visibleMenus() {
    QList<QMenu *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(top); m && m->isVisible()) out.push_back(m);
    return out;
}

// What a right click in the middle of the control sends: its custom-menu signal, or a context menu
// event to the surface the user clicks (the viewport of a scroll area).
void requestContextMenu(QWidget *w) {
    auto *area = qobject_cast<QAbstractScrollArea *>(w);
    QWidget *surface = area ? area->viewport() : w;
    const QPoint centre = surface->rect().center();
    if (w->contextMenuPolicy() == Qt::CustomContextMenu) {
        emit w->customContextMenuRequested(centre);
    } else {
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, surface->mapToGlobal(centre));
        QCoreApplication::sendEvent(surface, &event);
    }
}

// The context menu of a control, opened as a right click in its middle would open it: the control's
// own actions, or the menu that its handler pops up, which the step then closes.
void popup(QWidget *win, const ScriptStep &s) {
    QWidget *w = needControl(win, s.name);
    const QString wanted = qs(s.text);
    switch (w->contextMenuPolicy()) {
    case Qt::ActionsContextMenu: triggerPopupEntry(menuEntry(w->actions(), wanted), s); return;
    case Qt::NoContextMenu:
    case Qt::PreventContextMenu: stepFails("il controllo " + s.name + " non ha un menu contestuale");
    default: break;
    }
    const QList<QMenu *> before = visibleMenus();
    QPointer<QWidget> guard = w;
    requestContextMenu(w);
    if (!guard) return;
    for (QMenu *m : visibleMenus()) {
        if (before.contains(m)) continue;
        QAction *action = menuEntry(m->actions(), wanted);
        m->hide();
        triggerPopupEntry(action, s);
        return;
    }
    stepFails("il controllo " + s.name + " non ha aperto un menu contestuale");
}

// ----- type -----

// Replaces the text as typing would (text edited, length limit kept) and leaves the field.
void enterText(QLineEdit *edit, const QString &text) {
    edit->selectAll();
    edit->insert(text);
    emit edit->editingFinished();
}

void notReadOnly(bool readOnly, const ScriptStep &s) {
    if (readOnly) stepFails("il campo " + s.name + " è di sola lettura");
}

// Numbers are typed in Italian form: "." groups thousands, "," separates the decimals.
void typeNumber(QWidget *w, const ScriptStep &s) {
    const QString text = qs(s.text);
    bool ok = false;
    if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        const int value = QString(text).remove(u'.').toInt(&ok);
        if (!ok) stepFails("\"" + s.text + "\" non è un numero intero per " + s.name);
        spin->setValue(value);
        emit spin->editingFinished();
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) {
        const double value = QString(text).remove(u'.').replace(u',', u'.').toDouble(&ok);
        if (!ok) stepFails("\"" + s.text + "\" non è un numero per " + s.name);
        spin->setValue(value);
        emit spin->editingFinished();
    }
}

void typeDate(QDateTimeEdit *dateEdit, const ScriptStep &s) {
    const QDateTime value = QDateTime::fromString(qs(s.text), dateEdit->displayFormat());
    if (!value.isValid())
        stepFails("\"" + s.text + "\" non è un valore nella forma " + ss(dateEdit->displayFormat()) + " per " + s.name);
    dateEdit->setDateTime(value);
    emit dateEdit->editingFinished();
}

void type(QWidget *win, const ScriptStep &s) {
    QWidget *w = needControl(win, s.name);
    const QString text = qs(s.text);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        notReadOnly(edit->isReadOnly(), s);
        enterText(edit, text);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        notReadOnly(memo->isReadOnly(), s);
        memo->setPlainText(text);
    } else if (auto *memo = qobject_cast<QTextEdit *>(w)) {
        notReadOnly(memo->isReadOnly(), s);
        memo->setPlainText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (!combo->isEditable() || !combo->lineEdit())
            stepFails("l'elenco " + s.name + " non accetta testo: usare 'choose'");
        enterText(combo->lineEdit(), text);
    } else if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(w)) {
        typeDate(dateEdit, s);
    } else if (qobject_cast<QSpinBox *>(w) || qobject_cast<QDoubleSpinBox *>(w)) {
        typeNumber(w, s);
    } else {
        stepFails(s.name + " non è un campo che accetta testo");
    }
}

// ----- choose -----

// The control of a "choose" step: by objectName, else a group box by its caption.
QWidget *choiceControl(QWidget *win, const ScriptStep &s) {
    QWidget *w = controlByName(win, qs(s.name));
    if (!w) {
        for (auto *box : win->findChildren<QGroupBox *>()) {
            if (box->window() == win && sameCaption(box->title(), qs(s.name))) {
                w = box;
                break;
            }
        }
    }
    if (!w) stepFails("nessun controllo " + s.name + " nella finestra " + windowName(win));
    usable(win, w, s.name);
    return w;
}

int needItem(const QStringList &items, const ScriptStep &s, const std::string &missing) {
    const int i = matchItem(items, qs(s.text));
    if (i < 0) stepFails(missing);
    return i;
}

std::string noItem(const ScriptStep &s) { return "l'elenco " + s.name + " non ha la voce \"" + s.text + "\""; }

void chooseInCombo(QComboBox *combo, const ScriptStep &s) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    const int i = needItem(items, s, noItem(s));
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    emit combo->textActivated(combo->itemText(i));
}

void chooseTab(QTabWidget *tabs, const ScriptStep &s) {
    QStringList items;
    for (int i = 0; i < tabs->count(); ++i) items << tabs->tabText(i);
    tabs->setCurrentIndex(needItem(items, s, "le pagine " + s.name + " non hanno la pagina \"" + s.text + "\""));
}

void chooseInList(QListWidget *list, const ScriptStep &s) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    const int i = needItem(items, s, noItem(s));
    list->setCurrentRow(i);
    emit list->itemClicked(list->item(i));
}

// Any other item view: the rows of its current column (the first when none is current), all of them
// fetched first.
void chooseInView(QAbstractItemView *view, const ScriptStep &s) {
    QAbstractItemModel *model = view->model();
    if (!model) stepFails("l'elenco " + s.name + " è vuoto");
    const QModelIndex root = view->rootIndex();
    while (model->canFetchMore(root)) model->fetchMore(root);
    const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
    QStringList items;
    for (int r = 0; r < model->rowCount(root); ++r) items << model->index(r, column, root).data().toString();
    const QModelIndex index = model->index(needItem(items, s, noItem(s)), column, root);
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

// A radio group: a container of radio buttons, chosen by caption.
void chooseRadio(QWidget *win, QWidget *group, const ScriptStep &s) {
    const QList<QRadioButton *> radios = group->findChildren<QRadioButton *>();
    if (radios.isEmpty()) stepFails(s.name + " non è un elenco, una casella combinata o un gruppo di scelte");
    QStringList items;
    for (auto *r : radios) items << r->text();
    const int i = needItem(items, s, "il gruppo " + s.name + " non ha la scelta \"" + s.text + "\"");
    usable(win, radios[i], s.text);
    radios[i]->click();
}

void choose(QWidget *win, const ScriptStep &s) {
    QWidget *w = choiceControl(win, s);
    if (auto *combo = qobject_cast<QComboBox *>(w)) chooseInCombo(combo, s);
    else if (auto *tabs = qobject_cast<QTabWidget *>(w)) chooseTab(tabs, s);
    else if (auto *list = qobject_cast<QListWidget *>(w)) chooseInList(list, s);
    else if (auto *view = qobject_cast<QAbstractItemView *>(w)) chooseInView(view, s);
    else chooseRadio(win, w, s);
}

// ----- check, key, grid, shot -----

void check(QWidget *win, const ScriptStep &s) {
    QWidget *w = needControl(win, s.name);
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (!button || !button->isCheckable()) stepFails(s.name + " non è una casella di spunta");
    if (button->isChecked() != s.on) button->click();
}

void key(QWidget *win, const ScriptStep &s) {
    QWidget *w = needControl(win, s.name);
    int key = 0, modifiers = 0;
    std::string text;
    keyFromName(s.text, &key, &modifiers, &text);
    QPointer<QWidget> receiver = w;
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), qs(text));
    QCoreApplication::sendEvent(receiver, &press);
    // The key may have closed the window and taken the control with it.
    if (!receiver) return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), qs(text));
    QCoreApplication::sendEvent(receiver, &release);
}

// The column a grid step lands on: the current one, else the first the user can see.
int gridColumn(QAbstractItemView *view) {
    if (view->currentIndex().isValid()) return view->currentIndex().column();
    int column = 0;
    if (auto *table = qobject_cast<QTableView *>(view)) {
        const int last = view->model()->columnCount(view->rootIndex()) - 1;
        while (column < last && table->isColumnHidden(column)) ++column;
    }
    return column;
}

void grid(QWidget *win, const ScriptStep &s) {
    QWidget *w = needControl(win, s.name);
    auto *view = qobject_cast<QAbstractItemView *>(w);
    if (!view || !view->model()) stepFails(s.name + " non è una griglia");
    QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    const int row = s.row - 1;
    while (row >= model->rowCount(root) && model->canFetchMore(root)) model->fetchMore(root);
    if (row >= model->rowCount(root)) {
        stepFails("la griglia " + s.name + " ha " + std::to_string(model->rowCount(root)) + " righe, non " +
                  std::to_string(s.row));
    }
    const QModelIndex index = model->index(row, gridColumn(view), root);
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

void shot(QWidget *win, const ScriptStep &s) {
    QFileInfo info(qs(s.text));
    QDir().mkpath(info.absolutePath());
    if (!win->grab().save(info.absoluteFilePath(), "PNG")) stepFails("impossibile scrivere l'immagine " + s.text);
}

} // namespace

void runControlStep(QWidget *window, const ScriptStep &s) {
    switch (s.kind) {
    case StepKind::Click: click(window, s); break;
    case StepKind::Type: type(window, s); break;
    case StepKind::Choose: choose(window, s); break;
    case StepKind::Check: check(window, s); break;
    case StepKind::Key: key(window, s); break;
    case StepKind::Grid: grid(window, s); break;
    case StepKind::Menu: menu(window, s); break;
    case StepKind::Popup: popup(window, s); break;
    case StepKind::Close: window->close(); break;
    case StepKind::Shot: shot(window, s); break;
    default: break;
    }
}

} // namespace bpx::ui::internal
