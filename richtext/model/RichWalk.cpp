// The paragraph at a document position.
#include "richtext/model/RichWalk.h"

RichParaPlace FindParagraph(const RichTxt& txt, int pos) {
    RichParaPlace place;
    place.txt = &txt;
    int offset = pos; // from the start of place.txt
    for (;;) {
        int in_part = offset;
        place.part = place.txt->FindPart(in_part);
        place.pos = place.txt_pos + (offset - in_part);
        if (place.part >= place.txt->GetPartCount() || !place.txt->IsTable(place.part))
            return place;
        const RichTable& table = place.txt->GetTable(place.part);
        int in_cell = in_part, column = 0, row = 0;
        if (!table.FindCellOfPosition(in_cell, column, row)) return place;
        place.path.push_back({place.part, row, column});
        place.txt = &table.GetCell(row, column).text;
        place.txt_pos = place.pos + (in_part - in_cell);
        offset = in_cell;
    }
}
