// Everything the file text import offers its readers and its dispatch.
#pragma once

#include "textimport/binary_extract.h"
#include "textimport/csv_dialect.h"
#include "textimport/csv_extract.h"
#include "textimport/csv_reader.h"
#include "textimport/decoding.h"
#include "textimport/docx_extract.h"
#include "textimport/import_dispatch.h"
#include "textimport/import_limits.h"
#include "textimport/import_suffix.h"
#include "textimport/office_com.h"
#include "textimport/ooxml_package.h"
#include "textimport/rtf_extract.h"
#include "textimport/text_quality.h"
#include "textimport/token_filter.h"
#include "textimport/value_splitting.h"
#include "textimport/xlsx_extract.h"
