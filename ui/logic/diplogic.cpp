/*
 * Writes the used switch bits into the live banks, keeps the others, then stores them.
 */
#include "host/session.h"
#include "ui/logic/uilogic.h"

void dipsok(CVemraApp &app, const dipbanks &banks, const uint8_t values[2]) {
    for (int i = 0; i < 2; i++) {
        uint8_t &bank = *banks.value[i];
        bank = (uint8_t)((bank & ~banks.used[i]) | (values[i] & banks.used[i]));
    }
    storedips(app);
}
