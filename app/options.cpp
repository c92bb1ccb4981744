#include "app/quelbrix_mw.h"

void TForm1::LoadOptions() {}

void TForm1::SaveOptions() {}
