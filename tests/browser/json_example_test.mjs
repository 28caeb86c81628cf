// The README's ten-line browser example of the Json answer, in a real browser: headless Chromium
// opens it from another origin than the search server's (the server's Json Allow Origin names
// that origin), and the page must render the ranked cars as a table: a heading row with the
// shown columns' labels, then one row per car with its rank and texts, best first.
//
//   node json_example_test.mjs PAGE_URL CHROMIUM JSON_URL
//
// JSON_URL is the address the example fetches, read here too for the expected rows. Exits 0 when
// every check holds; prints one line per check.
import { check, commandLine, finish, launch } from './browser_check.mjs';

const [pageUrl, executablePath, jsonUrl] =
    commandLine('node json_example_test.mjs PAGE_URL CHROMIUM JSON_URL');
const answer = await (await fetch(jsonUrl)).json();
const browser = await launch(executablePath);
try {
  const page = await browser.newPage();
  const errors = [];
  // Errors of the page and its fetch; the browser's own request for a favicon does not count.
  page.on('console', (message) => {
    if (message.type() === 'error' && !message.location().url.endsWith('/favicon.ico')) {
      errors.push(message.text());
    }
  });
  await page.goto(pageUrl);
  await page.waitForSelector('#cars table', { timeout: 20000 }).catch(() => {});
  const rows = await page.locator('#cars table tr').evaluateAll((list) =>
      list.map((row) => [...row.cells].map((cell) => cell.textContent)));
  check('the page fetched the answer from the other origin', errors.length === 0, errors.join(' '));
  check('a heading and one row per ranked car', rows.length === answer.rows.length + 1 &&
        answer.rows.length === 5, `${rows.length} rows`);
  check('the heading names the shown columns',
        JSON.stringify(rows[0]) ===
            JSON.stringify(['Rank', ...answer.columns.map((column) => column.label)]),
        JSON.stringify(rows[0]));
  const expected = answer.rows.map((row) => [String(row.rank), ...row.cells.map((c) => c.text)]);
  check('the rows are the answer\'s, best first',
        JSON.stringify(rows.slice(1)) === JSON.stringify(expected), JSON.stringify(rows[1]));
} finally {
  await browser.close();
}
finish('The README\'s Json example renders the search.');
