/** This program's product id: sent as `productId` at sign-in, checked by the scope rule and the gate. */
export const PRODUCT_ID = 'finance';
