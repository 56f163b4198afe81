#pragma once
// Every lab record type in one include.
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/inventory_records.h"
#include "models/money_records.h"
#include "models/patient_records.h"
#include "models/record_error.h"
#include "models/staff_records.h"
#include "models/summary_records.h"
