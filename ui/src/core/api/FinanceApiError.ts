/** The one error of finance service calls: `message` is what the page shows. */
export class FinanceApiError extends Error {
  readonly status: number;
  /** The parsed answer (JSON value, or its text when it was not JSON), or null. */
  readonly body: unknown;

  constructor(message: string, status: number, body: unknown = null) {
    super(message);
    this.name = 'FinanceApiError';
    this.status = status;
    this.body = body;
  }
}
