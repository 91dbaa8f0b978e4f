#pragma once
// The budgets of the hold account (app/base/hold_account.h) put back; the
// holdings themselves go with their holders.

#include "app/base/hold_account.h"
#include "testing/reset_guard.h"

using cHoldBudgetGuard = cResetGuard<&ResetHoldBudgets>;
