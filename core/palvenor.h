#pragma once
// The library's public header: the four public entries and their records.
//
//   reconcile_datasets, reconcile_files   (reconciler.h)
//   export_audit_excel                    (excel_exporter.h)
//   generate_demo_datasets                (demo_generator.h)
//
// read_data_file is public in reconciler.h but not part of this list.

#include "demo_generator.h"
#include "excel_exporter.h"
#include "reconcile_result.h"
#include "reconciler.h"

