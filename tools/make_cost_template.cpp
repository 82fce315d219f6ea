// Writes the cost form template 成本核算表.xlsx that a new program folder is seeded with:
//   make_cost_template <output file>
// The cost dialog fills sheet "Sheet1": C3 and K3 (product, 规格型号), the material blocks in
// B to G from row 5 down, 工资费用 in G46 and the totals in L36 to L40. The template holds the
// labels and formats around those cells and nothing the blocks could run into.

#include <xlsxwriter.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cost_template <output.xlsx>\n");
        return 2;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    if (!book)
        return 1;
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");

    lxw_format* title = workbook_add_format(book);
    format_set_bold(title);
    format_set_font_size(title, 16);
    lxw_format* label = workbook_add_format(book);
    format_set_bold(label);
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_bottom(heading, LXW_BORDER_THIN);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "0.00");
    lxw_format* total = workbook_add_format(book);
    format_set_num_format(total, "0.00");
    format_set_bold(total);

    worksheet_set_column(sheet, 0, 0, 4, nullptr);
    worksheet_set_column(sheet, 1, 1, 18, nullptr);
    worksheet_set_column(sheet, 2, 2, 14, nullptr);
    worksheet_set_column(sheet, 3, 6, 10, nullptr);
    worksheet_set_column(sheet, 7, 9, 4, nullptr);
    worksheet_set_column(sheet, 10, 10, 12, nullptr);
    worksheet_set_column(sheet, 11, 11, 12, money);

    worksheet_write_string(sheet, 0, 1, "产品成本核算表", title);
    worksheet_write_string(sheet, 2, 1, "产品名称", label);
    worksheet_write_string(sheet, 2, 9, "规格", label);
    const char* headings[] = {"材料名称", "规格型号", "单位", "用量", "单价", "金额"};
    for (int i = 0; i < 6; ++i)
        worksheet_write_string(sheet, 3, lxw_col_t(1 + i), headings[i], heading);
    // Amounts and subtotals show two decimals wherever the blocks reach.
    worksheet_set_column(sheet, 6, 6, 10, money);

    const char* figures[] = {"材料费用", "工资费用", "制造费用", "其它费用", "成本价"};
    for (int i = 0; i < 5; ++i)
        worksheet_write_string(sheet, lxw_row_t(35 + i), 10, figures[i], label);
    worksheet_write_string(sheet, 40, 10, "四项合计", label);
    worksheet_write_formula(sheet, 40, 11, "=SUM(L36:L39)", total);

    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
