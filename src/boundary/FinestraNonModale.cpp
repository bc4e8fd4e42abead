#include "boundary/FinestraNonModale.h"

#include <QObject>
#include <QWidget>

#include <dlfcn.h>

#include <memory>
#include <utility>

namespace bpx::boundary {

namespace {

// Owns what the call handed over; a child of the window, so it goes after the window's own members,
// which may still use the data module while they are destroyed.
class Possessi : public QObject {
public:
    Possessi(QObject *finestra, Contesto &contesto)
        : QObject(finestra), m_store(std::move(contesto.store)), m_dataModule(std::move(contesto.dataModule)) {}
    ~Possessi() override {
        m_dataModule.reset();
        m_store.reset();
    }

private:
    std::unique_ptr<TTabXForm> m_store;
    std::unique_ptr<TDataModuleBrinaPX> m_dataModule;
};

// The module this code lives in is marked never to be unloaded. dlclose by the host then leaves it in
// place, so the window's code and its event handlers stay valid for as long as the window exists.
void restaCaricata() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&restaCaricata), &info) == 0 || !info.dli_fname) return;
    // RTLD_NOLOAD: only the module already in memory is touched; the handle is kept on purpose.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace

void ApriFinestraNonModale(Contesto &contesto, std::optional<std::uint32_t> idFinestra, QWidget *finestra) {
    restaCaricata();
    finestra->setAttribute(Qt::WA_DeleteOnClose);
    if (idFinestra && contesto.store)
        contesto.store->ScritturaHandleDiApertura(*idFinestra, static_cast<long long>(finestra->winId()));
    new Possessi(finestra, contesto);
    finestra->show();
}

} // namespace bpx::boundary
