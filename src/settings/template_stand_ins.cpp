// Stand-ins for the words page's template and file imports until those exist: each says so.
#include "controller/radial_input_app.h"

void RadialInputApp::import_files_as_rings() {
  set_status("导入文件成环尚未提供");
}

void RadialInputApp::import_library_appearance_template() {
  set_status("导入词库模板尚未提供");
}

void RadialInputApp::export_library_appearance_template() {
  set_status("导出词库模板尚未提供");
}
